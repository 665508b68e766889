// Each line character is drawn once in the 8 x 12 cell; a cell of another size samples it at
// the nearest 8 x 12 position, so lines stay as thick as a scaled pixel and meet at the edges.
#include "display/box_drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "display/geometry.h"

namespace ventrask {
namespace {

using Mask = std::array<std::uint8_t, kCellWidth * kCellHeight>;

void line(Mask& m, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= 0 && x < kCellWidth && y >= 0 && y < kCellHeight) m[y * kCellWidth + x] = 255;
}

// Double lines run at rows 4 and 7 and columns 2 and 5 of the cell, so that neighbouring
// cells continue each other's strokes.
bool cellMask(std::uint8_t c, Mask& m) {
  constexpr int h1 = 4, h2 = 7, v1 = 2, v2 = 5, r = kCellWidth - 1, b = kCellHeight - 1;
  switch (c) {
    case 205:
      line(m, 0, h1, r, h1);
      line(m, 0, h2, r, h2);
      return true;
    case 186:
      line(m, v1, 0, v1, b);
      line(m, v2, 0, v2, b);
      return true;
    case 201:
      line(m, v1, h1, r, h1);
      line(m, v1, h1, v1, b);
      line(m, v2, h2, r, h2);
      line(m, v2, h2, v2, b);
      return true;
    case 187:
      line(m, 0, h1, v2, h1);
      line(m, v2, h1, v2, b);
      line(m, 0, h2, v1, h2);
      line(m, v1, h2, v1, b);
      return true;
    case 200:
      line(m, v1, 0, v1, h2);
      line(m, v1, h2, r, h2);
      line(m, v2, 0, v2, h1);
      line(m, v2, h1, r, h1);
      return true;
    case 188:
      line(m, v2, 0, v2, h2);
      line(m, 0, h2, v2, h2);
      line(m, v1, 0, v1, h1);
      line(m, 0, h1, v1, h1);
      return true;
    case 219:
      m.fill(255);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool boxDrawingMask(std::uint8_t c, int cw, int ch, std::vector<std::uint8_t>& m) {
  Mask base;
  base.fill(0);
  if (!cellMask(c, base)) return false;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      const int bx = std::min(kCellWidth - 1, x * kCellWidth / cw);
      const int by = std::min(kCellHeight - 1, y * kCellHeight / ch);
      m[std::size_t(y) * cw + x] = base[by * kCellWidth + bx];
    }
  return true;
}

}  // namespace ventrask
