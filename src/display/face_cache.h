// One session's FreeType faces: its own FreeType library, and a face opened over the shared
// face file's bytes for each (file, pixel size), kept until the session ends. A face at a size
// gets GDI-like metrics: ascent and descent from the OS/2 Windows metrics, rounded, the
// external leading GDI reports, and the underline and strike-out rows.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "display/font_catalogue.h"
#include "display/fonts.h"

namespace ventrask {

// Sizes beyond these come only from bad data; they are clamped so a glyph stays a bitmap of
// sensible size.
inline constexpr int kMinPixels = 1;
inline constexpr int kMaxPixels = 400;

// A glyph as drawn: whole-pixel advance and anti-aliased coverage, width x height.
struct Glyph {
  int advance = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// A face at one size, with its metrics and its lazily filled table of the 256 byte glyphs.
struct FontEntry {
  FT_Face face = nullptr;
  FaceFile file;
  FontMetrics metrics;
  int underlineTop = 0, underlineThickness = 1;  // rows below the cell top
  int strikeTop = 0, strikeThickness = 1;
  std::array<std::optional<Glyph>, 256> glyphs;
};

int roundHalfUp(double v);

class FaceCache {
 public:
  FaceCache();  // check ok() after
  ~FaceCache();
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  bool ok() const { return ft_ != nullptr; }
  // The face file opened at the pixel size; null when FreeType cannot read it.
  FT_Face open(const FaceFile& file, int pixels);
  // Whether the face file is open at the pixel size; closes it (no entry may hold it).
  bool isOpen(const FaceFile& file, int pixels) const;
  void close(const FaceFile& file, int pixels);
  // How many faces are open (or failed to open).
  int opened() const { return static_cast<int>(faces_.size()); }
  // Opens the entry's face at ppem pixels and measures it; the entry has no face if that fails.
  void build(FontEntry& e, const FaceFile& file, int ppem);

 private:
  FT_Library ft_ = nullptr;
  std::map<std::tuple<std::string, int, int>, FT_Face> faces_;  // path, index, pixels
};

}  // namespace ventrask
