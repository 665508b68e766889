// Faces come from FT_New_Memory_Face over the catalogue's mapped bytes, so no session reads a
// font file again; the faces themselves are the session's, as FreeType lets one face be used
// by one thread at a time only.
#include "display/face_cache.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace ventrask {

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int roundHalfUp(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

FaceCache::FaceCache() {
  if (FT_Init_FreeType(&ft_) != 0) ft_ = nullptr;
}

FaceCache::~FaceCache() {
  // Faces go before the library that owns them; a null entry records a failed open.
  for (auto& [key, face] : faces_)
    if (face) FT_Done_Face(face);
  if (ft_) FT_Done_FreeType(ft_);
}

// A failure is kept as null too, so a bad file is not tried again until close() drops its entry.
// The cache owns the face, and callers with the same key share it.
FT_Face FaceCache::open(const FaceFile& f, int pixels) {
  auto key = std::make_tuple(f.path, f.index, pixels);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  FT_Face face = nullptr;
  // FreeType does not copy these bytes, so they must stay mapped as long as the face is open.
  if (!f.bytes ||
      FT_New_Memory_Face(ft_, f.bytes, static_cast<FT_Long>(f.size), f.index, &face) != 0)
    face = nullptr;
  if (face && FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
    FT_Done_Face(face);
    face = nullptr;
  }
  faces_[key] = face;
  return face;
}

bool FaceCache::isOpen(const FaceFile& f, int pixels) const {
  return faces_.count(std::make_tuple(f.path, f.index, pixels)) != 0;
}

void FaceCache::close(const FaceFile& f, int pixels) {
  auto it = faces_.find(std::make_tuple(f.path, f.index, pixels));
  if (it == faces_.end()) return;
  if (it->second) FT_Done_Face(it->second);
  faces_.erase(it);
}

void FaceCache::build(FontEntry& e, const FaceFile& file, int ppem) {
  e.file = file;
  e.face = open(file, ppem);
  if (!e.face) return;
  FT_Face face = e.face;
  // Pixels per font unit: 2048 units at ppem 16 give 1/128. The fallback avoids dividing by zero.
  double scale = double(ppem) / (face->units_per_EM ? face->units_per_EM : 2048);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double asc = face->ascender, desc = -face->descender, gap = 0;
  if (hhea) gap = hhea->Line_Gap;
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
    // The external leading GDI reports: the line gap less what the Windows metrics
    // already add over the typographic ones.
    if (hhea) gap -= (asc + desc) - (hhea->Ascender - hhea->Descender);
  }
  int ascent = std::max(1, roundHalfUp(asc * scale));
  int descent = std::max(0, roundHalfUp(desc * scale));
  e.metrics.ascent = ascent;
  e.metrics.cellHeight = ascent + descent;
  e.metrics.lineHeight = e.metrics.cellHeight + std::max(0, roundHalfUp(gap * scale));

  int cell = e.metrics.cellHeight;
  int thick = std::max(1, roundHalfUp(face->underline_thickness * scale));
  // The position is the stroke's centre, positive upwards from the baseline, while rows count down
  // from the cell top.
  int under = ascent - roundHalfUp(face->underline_position * scale) - thick / 2;
  if (face->underline_position == 0) under = ascent + 1;
  e.underlineThickness = thick;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  e.underlineTop = std::clamp(under, 0, std::max(0, cell - thick));
  // Without a usable OS/2 strike-out, an ascent of 15 puts it 5 rows above the baseline, at row
  // 10.
  int sThick = thick, sPos = roundHalfUp(ascent * 0.3);
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    sThick = std::max(1, roundHalfUp(os2->yStrikeoutSize * scale));
    sPos = roundHalfUp(os2->yStrikeoutPosition * scale);
  }
  e.strikeThickness = sThick;
  e.strikeTop = std::clamp(ascent - sPos, 0, std::max(0, cell - sThick));
}

}  // namespace ventrask
