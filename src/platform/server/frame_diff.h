// What changed between two frames of the same size, as a few rectangles: the frame is cut
// into 32 x 32 tiles, runs of changed tiles in a tile row become one rectangle, rectangles
// with the same columns in consecutive tile rows merge, and each is shrunk to the changed
// pixels it holds. Many scattered changes fall back to their one bounding box.
#pragma once

#include <vector>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask {

// Rectangles that cover every pixel where before and after differ; the whole frame when the
// sizes differ or before is empty.
std::vector<Rect> changedRects(const Image& before, const Image& after);

}  // namespace ventrask
