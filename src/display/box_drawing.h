// The console's line and block characters (code page 437's double-line box and the full
// block) drawn as coverage masks rather than taken from a face, so that neighbouring cells
// continue each other's strokes at any cell size.
#pragma once

#include <cstdint>
#include <vector>

namespace ventrask {

// Fills m (cw x ch, all 0 on entry) with the character's lines, scaled from the 8 x 12 cell;
// false (m untouched) for characters that are not drawn as lines.
bool boxDrawingMask(std::uint8_t cp437, int cw, int ch, std::vector<std::uint8_t>& m);

}  // namespace ventrask
