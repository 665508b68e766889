// Text glyphs: a byte (Windows-1252) of a face at a size rendered once by FreeType into an
// anti-aliased coverage bitmap with its whole-pixel advance, and kept in the entry's table.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "display/face_cache.h"

namespace ventrask {

// The coverage (0-255) at (x, y) of a rendered FreeType bitmap, grey or one bit a pixel, with
// rows in either order.
std::uint8_t coverageAt(const FT_Bitmap& bm, int x, int y);

// The entry's glyph for the byte, rendered the first time it is asked for; an empty glyph
// when the entry has no face or FreeType cannot render it.
const Glyph& glyph(FontEntry& e, std::uint8_t byte);

}  // namespace ventrask
