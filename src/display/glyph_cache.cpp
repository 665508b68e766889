// The glyph table is per entry and so per session: rendering writes the face's glyph slot,
// which only its own session uses.
#include "display/glyph_cache.h"

#include FT_SYNTHESIS_H

#include <cstddef>

#include "display/code_pages.h"

namespace ventrask {

std::uint8_t coverageAt(const FT_Bitmap& bm, int x, int y) {
  const unsigned char* row =
      bm.pitch >= 0 ? bm.buffer + y * bm.pitch : bm.buffer + (int(bm.rows) - 1 - y) * -bm.pitch;
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) return row[x];
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
  return 0;
}

const Glyph& glyph(FontEntry& e, std::uint8_t byte) {
  auto& slot = e.glyphs[byte];
  if (slot) return *slot;
  slot.emplace();
  Glyph& g = *slot;
  if (!e.face) return g;
  FT_Face face = e.face;
  // Entries of one file and size share the face, so each sets its own synthesis.
  FT_Set_Transform(face, e.file.transform ? &e.file.matrix : nullptr, nullptr);
  FT_UInt index = FT_Get_Char_Index(face, cp1252ToUnicode(byte));
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
    return g;
  FT_GlyphSlot s = face->glyph;
  if (e.file.embolden) FT_GlyphSlot_Embolden(s);
  g.advance = static_cast<int>((s->advance.x + 32) >> 6);
  if (FT_Render_Glyph(s, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = s->bitmap;
  g.left = s->bitmap_left;
  g.top = s->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.coverage.resize(std::size_t(g.width) * g.height);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      g.coverage[std::size_t(y) * g.width + x] = coverageAt(bm, x, y);
  return g;
}

}  // namespace ventrask
