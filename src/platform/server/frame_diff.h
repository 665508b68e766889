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

// What a page has of the frame: nothing (then the next update is the whole frame), or the
// frame of this size as of the last update, so that the next one is what the renderer
// changed since (its damage), with the regions that could not be sent, merged as above: per
// 32 x 32 tile the box of the damage in it, runs of tiles, each shrunk to its boxes.
class SentFrame {
 public:
  // What to send for this frame, given the regions that changed since the last one (the
  // whole frame the first time, or when the size changed); this frame is then the page's.
  std::vector<Rect> changesTo(const Image& frame, const std::vector<Rect>& damage);
  // The page does not have region after all (it could not be sent): the next changesTo
  // counts it as changed.
  void forget(Rect region);

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rect> owed_;  // regions not sent
};

}  // namespace ventrask
