// The renderer: composes the console cells (8 x 12 pixels each, grid 22 pixels below the top)
// and every open panel over them (1-pixel border, a title bar for a caption) into one RGB
// frame of 1600 x 814 pixels. It redraws only the console rows and panels that changed.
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

  struct State;

 private:
  Fonts& fonts_;
  std::unique_ptr<State> state_;
};

}  // namespace ventrask
