// The renderer: composes the console cells (8 x 12 pixels each, grid 22 pixels below the top)
// and every open panel over them (1-pixel border, a title bar for a caption) into one RGB
// frame of 1600 x 814 pixels. It redraws only the console rows and panels that changed.
// At another scale s the same frame is drawn at s times the size: every edge at scaledEdge
// of its scale-1 place, the texts rasterised at s times their size from the panels'
// operation logs and the console cells drawn for their scaled size (kept per cell size).
// It too is patched: only the rows whose cells changed, the panels that opened, closed or
// moved, and the boxes of the operations a panel dropped or added are drawn again, each
// region from the topmost panel or operation that paints all of it. What a compose changed
// is kept as its damage, so that a caller sends only that.
#pragma once

#include <memory>
#include <vector>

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

  // The regions of the frame the last compose changed, in its pixels: every pixel that
  // differs from the frame the compose before it returned (at the same scale) lies in one.
  // The whole frame when it was drawn afresh; none when nothing changed.
  const std::vector<Rect>& damage() const;
  // At scale 1 a changed panel counts whole unless asked for closer damage: then only the
  // operations its log dropped and added count (for a caller that sends only what changed;
  // it costs a copy of the logs). Other scales always find it.
  void findCloseDamage(bool on);

  struct State;

 private:
  Fonts& fonts_;
  std::unique_ptr<State> state_;
};

}  // namespace ventrask
