// The face is fitted once per cell size by the one loop below, trying sizes from a third
// larger than the cell's height down to 2 pixels.
#include "display/console_glyphs.h"

#include <algorithm>
#include <cstddef>

#include "display/box_drawing.h"
#include "display/code_pages.h"
#include "display/glyph_cache.h"

namespace ventrask {

ConsoleGlyphs::Cell& ConsoleGlyphs::cell(int cw, int ch) {
  auto key = std::make_pair(cw, ch);
  auto it = cells_.find(key);
  if (it != cells_.end()) return it->second;
  Cell& c = cells_[key];
  // The largest size whose letters fit the cell with a blank row (a twelfth of the cell) above
  // the capitals and room for the descenders.
  const int largest = std::clamp(ch + ch / 3, 2, kMaxPixels);
  for (int ppem = largest; ppem >= 2; --ppem) {
    // A size tried and not taken is closed again, unless something else had opened it.
    const bool wasOpen = faces_.isOpen(file_, ppem);
    FT_Face face = faces_.open(file_, ppem);
    if (!face) return c;
    FT_Set_Transform(face, nullptr, nullptr);
    auto load = [&](char letter) {
      return FT_Load_Char(face, letter, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
    };
    if (load('M')) {
      int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      int capTop = face->glyph->metrics.horiBearingY >> 6;
      int descent = 0;
      for (char d : {'g', 'p', 'y', 'j'})
        if (load(d))
          descent = std::max<int>(
              descent, (face->glyph->metrics.height - face->glyph->metrics.horiBearingY + 63) >> 6);
      const int gap = std::max(1, ch / 12);
      if ((advance <= cw && gap + capTop + descent <= ch) || ppem == 2) {
        c.face = face;
        c.baseline = gap + capTop;
        c.left = std::max(0, (cw - advance) / 2);
        break;
      }
    }
    if (!wasOpen) faces_.close(file_, ppem);
  }
  return c;
}

const std::vector<std::uint8_t>& ConsoleGlyphs::mask(std::uint8_t cp437, int cw, int ch) {
  Cell& c = cell(cw, ch);
  std::vector<std::uint8_t>& m = c.masks[cp437];
  if (!m.empty()) return m;
  m.assign(std::size_t(cw) * ch, 0);
  if (boxDrawingMask(cp437, cw, ch, m) || !c.face) return m;
  char32_t u = cp437ToUnicode(cp437);
  if (u == 0 || u == ' ' || u == 0xA0) return m;
  FT_Face face = c.face;
  FT_Set_Transform(face, nullptr, nullptr);
  FT_UInt index = FT_Get_Char_Index(face, u);
  if (index == 0) return m;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return m;
  FT_GlyphSlot s = face->glyph;
  const FT_Bitmap& bm = s->bitmap;
  for (int y = 0; y < int(bm.rows); ++y) {
    const int cy = c.baseline - s->bitmap_top + y;
    if (cy < 0 || cy >= ch) continue;
    for (int x = 0; x < int(bm.width); ++x) {
      const int cx = c.left + s->bitmap_left + x;
      if (cx < 0 || cx >= cw) continue;
      auto& slot = m[std::size_t(cy) * cw + cx];
      slot = std::max(slot, coverageAt(bm, x, y));
    }
  }
  return m;
}

}  // namespace ventrask
