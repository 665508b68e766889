// The renderer: composes the console cells (8 x 12 pixels each, grid 22 pixels below the top)
// and every open panel over them (1-pixel border, a title bar for a caption) into one RGB
// frame of 1600 x 814 pixels. It redraws only the console rows and panels that changed.
// At another scale s the same frame is drawn at s times the size: every edge at scaledEdge
// of its scale-1 place, the texts rasterised at s times their size from the panels'
// operation logs and the console cells drawn for their scaled size (kept per cell size).
// It too is patched: only the rows whose cells changed, the panels that opened, closed or
// moved, and the boxes of the operations a panel dropped or added are drawn again.
#pragma once

#include <memory>

#include "display/display.h"
#include "display/image.h"

namespace ventrask {

class Renderer {
 public:
  explicit Renderer(Fonts& fonts);
  ~Renderer();
  // The frame for the display's present state.
  const Image& compose(const Display& display);
  // The frame at scale s (held to kMinFrameScale..kMaxFrameScale; 1 is the frame above),
  // scaledEdge(1600, s) x scaledEdge(814, s) pixels.
  const Image& compose(const Display& display, double s);

  struct State;

 private:
  Fonts& fonts_;
  std::unique_ptr<State> state_;
};

}  // namespace ventrask
