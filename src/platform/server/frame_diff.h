// What changed between two frames of the same size, as a few rectangles: the frame is cut
// into 32 x 32 tiles, runs of changed tiles in a tile row become one rectangle, rectangles
// with the same columns in consecutive tile rows merge, and each is shrunk to the changed
// pixels it holds. Many scattered changes fall back to their one bounding box.
#pragma once

#include <cstdint>
#include <vector>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask {

// Rectangles that cover every pixel where before and after differ; the whole frame when the
// sizes differ or before is empty.
std::vector<Rect> changedRects(const Image& before, const Image& after);

// The frame a page was last sent, kept as 64-bit hashes of each tile's pixel rows and pixel
// columns (0.7 MB for 1600 x 814 instead of the 3.9 MB of the frame): a pixel that changed
// changes its row's and its column's hash, so a tile's changed rows and columns bound its
// changed pixels exactly, as changedRects does, without the old frame.
class SentFrame {
 public:
  // What changed between the frame last given here and this one (the whole frame the first
  // time, or when the size changed); this frame is then the one the page has.
  std::vector<Rect> changesTo(const Image& frame);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint64_t> rows_;     // per tile, one hash per pixel row of it
  std::vector<std::uint64_t> columns_;  // per tile, one hash per pixel column of it
};

}  // namespace ventrask
