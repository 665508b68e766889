// Console characters (code page 437) as coverage masks for a cell of any size: the line
// characters from box_drawing, the others from the catalogue's monospace face at the largest
// size that fits the cell with a blank row above the capitals and room for the descenders.
// Masks are made the first time a character is drawn at a cell size and kept per session.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "display/face_cache.h"
#include "display/font_catalogue.h"

namespace ventrask {

class ConsoleGlyphs {
 public:
  ConsoleGlyphs(FaceCache& faces, const FaceFile& file) : faces_(faces), file_(file) {}

  // Whether a face fits the cell size (accents above capitals are clipped, as on a console).
  bool fits(int cw, int ch) { return cell(cw, ch).face != nullptr; }
  // The character's mask, cw x ch, row by row.
  const std::vector<std::uint8_t>& mask(std::uint8_t cp437, int cw, int ch);

 private:
  struct Cell {
    FT_Face face = nullptr;
    int baseline = 0, left = 0;
    std::array<std::vector<std::uint8_t>, 256> masks;
  };
  Cell& cell(int cw, int ch);

  FaceCache& faces_;
  const FaceFile& file_;
  std::map<std::pair<int, int>, Cell> cells_;  // by width, height
};

}  // namespace ventrask
