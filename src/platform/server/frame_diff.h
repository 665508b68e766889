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

// The frame a page was last sent, kept as a 64-bit hash of every run of 8 pixels of each
// tile's rows (1.3 MB for 1600 x 814 instead of the 3.9 MB of the frame): the rows of a
// changed run bound the change exactly, its columns to the run's 8 pixels, so the
// rectangles are changedRects' widened to the next multiples of 8.
class SentFrame {
 public:
  // What changed between the frame last given here and this one (the whole frame the first
  // time, or when the size changed); this frame is then the one the page has.
  std::vector<Rect> changesTo(const Image& frame);
  // The page does not have region after all (it could not be sent): the next changesTo
  // counts it as changed.
  void forget(Rect region);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint64_t> hashes_;  // per tile, per pixel row, per run of 8 pixels
};

}  // namespace ventrask
