// Fonts over fontconfig and FreeType. A face name is resolved once per weight and slant: the
// names the screens use go to their own family or its metric-compatible twin, any other name
// to fontconfig's nearest match. Each (face, pixel size, style) gets an entry with GDI-like
// metrics (ascent and descent from the OS/2 Windows metrics, rounded) and a lazily filled
// table of the 256 byte glyphs: whole-pixel advance and anti-aliased coverage. Console
// characters are 8 x 12 coverage masks: the box and block characters drawn as lines, the
// rest from a monospace face fitted to the cell.
#include "display/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "display/code_pages.h"

namespace ventrask {
namespace {

// Sizes beyond these come only from bad data; they are clamped so a glyph stays a bitmap of
// sensible size.
constexpr int kMinPixels = 1;
constexpr int kMaxPixels = 400;
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int roundHalfUp(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

struct FaceFile {
  std::string path;
  int index = 0;
  bool embolden = false;
  bool transform = false;
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
};

struct Glyph {
  int advance = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> coverage;  // width x height
};

struct FontEntry {
  FT_Face face = nullptr;
  FaceFile file;
  FontMetrics metrics;
  int underlineTop = 0, underlineThickness = 1;  // rows below the cell top
  int strikeTop = 0, strikeThickness = 1;
  std::array<std::optional<Glyph>, 256> glyphs;
};

// The families a face name the program uses may resolve to, in order of preference.
std::vector<std::string> familiesFor(const std::string& lowered) {
  if (lowered == "arial") return {"Arial", "Liberation Sans"};
  if (lowered == "calibri") return {"Calibri", "Carlito"};
  if (lowered == "ms sans serif")
    return {"Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans", "Arial"};
  return {};
}

const std::vector<std::string> kConsoleFamilies = {"DejaVu Sans Mono", "Liberation Mono"};

bool hasFamily(FcPattern* p, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (lower(reinterpret_cast<const char*>(name)) == lower(family)) return true;
  return false;
}

}  // namespace

struct Fonts::Impl {
  FT_Library ft = nullptr;
  FcConfig* fc = nullptr;
  std::map<std::tuple<std::string, int, int>, FT_Face> faces;  // path, index, pixels
  std::map<std::tuple<std::string, bool, bool>, std::optional<FaceFile>> resolved;
  std::map<std::tuple<std::string, int, int>, FontEntry> entries;  // lowered face, points, style
  // Entries for scaled frames: lowered face, pixels, style.
  std::map<std::tuple<std::string, int, int>, FontEntry> pixelEntries;
  FontSpec lastSpec;
  FontEntry* lastEntry = nullptr;

  FT_Face consoleFace = nullptr;
  int consoleBaseline = 0, consoleLeft = 0;
  std::array<std::optional<std::array<std::uint8_t, kCellWidth * kCellHeight>>, 256> consoleMasks;

  ~Impl() {
    entries.clear();
    pixelEntries.clear();
    for (auto& [key, face] : faces) FT_Done_Face(face);
    if (ft) FT_Done_FreeType(ft);
    if (fc) FcConfigDestroy(fc);
  }

  // fontconfig's best match for a family, weight and slant; with strict, only a face of that
  // very family counts.
  std::optional<FaceFile> match(const std::string& family, bool bold, bool italic, bool strict) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(fc, pat, &result);
    FcPatternDestroy(pat);
    if (!m) return std::nullopt;
    std::optional<FaceFile> out;
    FcChar8* path = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch &&
        (!strict || hasFamily(m, family))) {
      FaceFile f;
      f.path = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(m, FC_INDEX, 0, &f.index);
      FcBool embolden = FcFalse;
      if (FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) f.embolden = embolden;
      FcMatrix* mx = nullptr;
      if (FcPatternGetMatrix(m, FC_MATRIX, 0, &mx) == FcResultMatch && mx) {
        f.matrix = {FT_Fixed(mx->xx * 0x10000), FT_Fixed(mx->xy * 0x10000),
                    FT_Fixed(mx->yx * 0x10000), FT_Fixed(mx->yy * 0x10000)};
        f.transform = mx->xx != 1 || mx->xy != 0 || mx->yx != 0 || mx->yy != 1;
      }
      out = f;
    }
    FcPatternDestroy(m);
    return out;
  }

  std::optional<FaceFile> matchFirst(const std::vector<std::string>& families, bool bold,
                                     bool italic) {
    for (const auto& fam : families)
      if (auto f = match(fam, bold, italic, true)) return f;
    return std::nullopt;
  }

  std::optional<FaceFile> resolve(const std::string& lowered, bool bold, bool italic) {
    auto key = std::make_tuple(lowered, bold, italic);
    auto it = resolved.find(key);
    if (it != resolved.end()) return it->second;
    std::optional<FaceFile> f = matchFirst(familiesFor(lowered), bold, italic);
    if (!f && !lowered.empty()) f = match(lowered, bold, italic, false);
    if (!f && lowered != "arial") f = resolve("arial", bold, italic);
    resolved[key] = f;
    return f;
  }

  FT_Face openFace(const FaceFile& f, int pixels) {
    auto key = std::make_tuple(f.path, f.index, pixels);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(ft, f.path.c_str(), f.index, &face) != 0) face = nullptr;
    if (face && FT_Set_Pixel_Sizes(face, 0, pixels) != 0) {
      FT_Done_Face(face);
      face = nullptr;
    }
    faces[key] = face;
    return face;
  }

  FontEntry* entry(const FontSpec& spec) {
    if (lastEntry && spec == lastSpec) return lastEntry;
    std::string lowered = lower(spec.face);
    auto key = std::make_tuple(lowered, spec.points, spec.style);
    auto it = entries.find(key);
    if (it == entries.end()) {
      it = entries.emplace(key, FontEntry{}).first;
      build(it->second, lowered, spec);
    }
    lastSpec = spec;
    lastEntry = &it->second;
    return lastEntry;
  }

  static int pixelsFor(const FontSpec& spec) {
    long pixels = static_cast<long>(std::floor(spec.points * 4.0 / 3.0));
    return static_cast<int>(std::clamp<long>(pixels, kMinPixels, kMaxPixels));
  }

  FontEntry* entryAtPixels(const FontSpec& spec, int ppem) {
    std::string lowered = lower(spec.face);
    ppem = std::clamp(ppem, kMinPixels, kMaxPixels);
    auto key = std::make_tuple(lowered, ppem, spec.style);
    auto it = pixelEntries.find(key);
    if (it == pixelEntries.end()) {
      it = pixelEntries.emplace(key, FontEntry{}).first;
      build(it->second, lowered, spec, ppem);
    }
    return &it->second;
  }

  void build(FontEntry& e, const std::string& lowered, const FontSpec& spec) {
    build(e, lowered, spec, pixelsFor(spec));
  }

  void build(FontEntry& e, const std::string& lowered, const FontSpec& spec, int ppem) {
    auto file = resolve(lowered, spec.style & kBold, spec.style & kItalic);
    if (!file) return;
    e.file = *file;
    e.face = openFace(*file, ppem);
    if (!e.face) return;
    FT_Face face = e.face;
    double scale = double(ppem) / (face->units_per_EM ? face->units_per_EM : 2048);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    double asc = face->ascender, desc = -face->descender, gap = 0;
    if (hhea) gap = hhea->Line_Gap;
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
    int under = ascent - roundHalfUp(face->underline_position * scale) - thick / 2;
    if (face->underline_position == 0) under = ascent + 1;
    e.underlineThickness = thick;
    e.underlineTop = std::clamp(under, 0, std::max(0, cell - thick));
    int sThick = thick, sPos = roundHalfUp(ascent * 0.3);
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      sThick = std::max(1, roundHalfUp(os2->yStrikeoutSize * scale));
      sPos = roundHalfUp(os2->yStrikeoutPosition * scale);
    }
    e.strikeThickness = sThick;
    e.strikeTop = std::clamp(ascent - sPos, 0, std::max(0, cell - sThick));
  }

  const Glyph& glyph(FontEntry& e, std::uint8_t byte) {
    auto& slot = e.glyphs[byte];
    if (slot) return *slot;
    slot.emplace();
    Glyph& g = *slot;
    if (!e.face) return g;
    FT_Face face = e.face;
    FT_Set_Transform(face, e.file.transform ? &e.file.matrix : nullptr, nullptr);
    FT_UInt index = FT_Get_Char_Index(face, cp1252ToUnicode(byte));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) !=
        0)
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
    for (int y = 0; y < g.height; ++y) {
      const unsigned char* row =
          bm.pitch >= 0 ? bm.buffer + y * bm.pitch : bm.buffer + (g.height - 1 - y) * -bm.pitch;
      for (int x = 0; x < g.width; ++x) {
        std::uint8_t a = 0;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          a = row[x];
        else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          a = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        g.coverage[std::size_t(y) * g.width + x] = a;
      }
    }
    return g;
  }

  bool setUpConsole() {
    auto file = matchFirst(kConsoleFamilies, false, false);
    if (!file) return false;
    // The largest size whose letters fit the 8 x 12 cell with a blank row above the capitals
    // and room for the descenders; accents above capitals are clipped, as on a console.
    for (int ppem = 16; ppem >= 6; --ppem) {
      FT_Face face = openFace(*file, ppem);
      if (!face) return false;
      auto load = [&](char c) {
        return FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
      };
      if (!load('M')) continue;
      int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      int capTop = face->glyph->metrics.horiBearingY >> 6;
      int descent = 0;
      for (char c : {'g', 'p', 'y', 'j'})
        if (load(c))
          descent = std::max<int>(
              descent, (face->glyph->metrics.height - face->glyph->metrics.horiBearingY + 63) >> 6);
      if ((advance <= kCellWidth && 1 + capTop + descent <= kCellHeight) || ppem == 6) {
        consoleFace = face;
        consoleBaseline = 1 + capTop;
        consoleLeft = std::max(0, (kCellWidth - advance) / 2);
        return true;
      }
    }
    return false;
  }

  using Mask = std::array<std::uint8_t, kCellWidth * kCellHeight>;

  // Console faces and masks for cells of other sizes, by (width, height).
  struct SizedConsole {
    FT_Face face = nullptr;
    int baseline = 0, left = 0;
    std::array<std::vector<std::uint8_t>, 256> masks;
  };
  std::map<std::pair<int, int>, SizedConsole> sizedConsoles;

  SizedConsole& sizedConsole(int cw, int ch) {
    auto key = std::make_pair(cw, ch);
    auto it = sizedConsoles.find(key);
    if (it != sizedConsoles.end()) return it->second;
    SizedConsole& sc = sizedConsoles[key];
    auto file = matchFirst(kConsoleFamilies, false, false);
    if (!file) return sc;
    // As for the 8 x 12 cell: the largest size whose letters fit with a blank row above the
    // capitals and room for the descenders.
    const int largest = std::clamp(ch + ch / 3, 2, kMaxPixels);
    for (int ppem = largest; ppem >= 2; --ppem) {
      FT_Face face = openFace(*file, ppem);
      if (!face) return sc;
      FT_Set_Transform(face, nullptr, nullptr);
      auto load = [&](char c) {
        return FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
      };
      if (!load('M')) continue;
      int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      int capTop = face->glyph->metrics.horiBearingY >> 6;
      int descent = 0;
      for (char c : {'g', 'p', 'y', 'j'})
        if (load(c))
          descent = std::max<int>(
              descent, (face->glyph->metrics.height - face->glyph->metrics.horiBearingY + 63) >> 6);
      const int gap = std::max(1, ch / 12);
      if ((advance <= cw && gap + capTop + descent <= ch) || ppem == 2) {
        sc.face = face;
        sc.baseline = gap + capTop;
        sc.left = std::max(0, (cw - advance) / 2);
        break;
      }
    }
    return sc;
  }

  // The 8 x 12 line characters with every line and position scaled to the cell.
  static bool sizedBoxMask(std::uint8_t c, int cw, int ch, std::vector<std::uint8_t>& m) {
    Mask base;
    base.fill(0);
    if (!boxMask(c, base)) return false;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const int bx = std::min(kCellWidth - 1, x * kCellWidth / cw);
        const int by = std::min(kCellHeight - 1, y * kCellHeight / ch);
        m[std::size_t(y) * cw + x] = base[by * kCellWidth + bx];
      }
    return true;
  }

  const std::vector<std::uint8_t>& sizedMask(std::uint8_t c, int cw, int ch) {
    SizedConsole& sc = sizedConsole(cw, ch);
    std::vector<std::uint8_t>& m = sc.masks[c];
    if (!m.empty()) return m;
    m.assign(std::size_t(cw) * ch, 0);
    if (sizedBoxMask(c, cw, ch, m) || !sc.face) return m;
    char32_t u = cp437ToUnicode(c);
    if (u == 0 || u == ' ' || u == 0xA0) return m;
    FT_Face face = sc.face;
    FT_Set_Transform(face, nullptr, nullptr);
    FT_UInt index = FT_Get_Char_Index(face, u);
    if (index == 0) return m;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      return m;
    FT_GlyphSlot s = face->glyph;
    const FT_Bitmap& bm = s->bitmap;
    for (int y = 0; y < int(bm.rows); ++y) {
      int cy = sc.baseline - s->bitmap_top + y;
      if (cy < 0 || cy >= ch) continue;
      const unsigned char* row =
          bm.pitch >= 0 ? bm.buffer + y * bm.pitch : bm.buffer + (int(bm.rows) - 1 - y) * -bm.pitch;
      for (int x = 0; x < int(bm.width); ++x) {
        int cx = sc.left + s->bitmap_left + x;
        if (cx < 0 || cx >= cw) continue;
        std::uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                             ? ((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0)
                             : row[x];
        auto& slot = m[std::size_t(cy) * cw + cx];
        slot = std::max(slot, a);
      }
    }
    return m;
  }

  static void line(Mask& m, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (x >= 0 && x < kCellWidth && y >= 0 && y < kCellHeight) m[y * kCellWidth + x] = 255;
  }

  // Double lines run at rows 4 and 7 and columns 2 and 5 of the cell, so that neighbouring
  // cells continue each other's strokes.
  static bool boxMask(std::uint8_t c, Mask& m) {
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

  const Mask& consoleMask(std::uint8_t c) {
    auto& slot = consoleMasks[c];
    if (slot) return *slot;
    slot.emplace();
    Mask& m = *slot;
    m.fill(0);
    if (boxMask(c, m) || !consoleFace) return m;
    char32_t u = cp437ToUnicode(c);
    if (u == 0 || u == ' ' || u == 0xA0) return m;
    FT_Set_Transform(consoleFace, nullptr, nullptr);
    FT_UInt index = FT_Get_Char_Index(consoleFace, u);
    if (index == 0) return m;
    if (FT_Load_Glyph(consoleFace, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(consoleFace->glyph, FT_RENDER_MODE_NORMAL) != 0)
      return m;
    FT_GlyphSlot s = consoleFace->glyph;
    const FT_Bitmap& bm = s->bitmap;
    for (int y = 0; y < int(bm.rows); ++y) {
      int cy = consoleBaseline - s->bitmap_top + y;
      if (cy < 0 || cy >= kCellHeight) continue;
      const unsigned char* row =
          bm.pitch >= 0 ? bm.buffer + y * bm.pitch : bm.buffer + (int(bm.rows) - 1 - y) * -bm.pitch;
      for (int x = 0; x < int(bm.width); ++x) {
        int cx = consoleLeft + s->bitmap_left + x;
        if (cx < 0 || cx >= kCellWidth) continue;
        std::uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                             ? ((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0)
                             : row[x];
        m[cy * kCellWidth + cx] = std::max(m[cy * kCellWidth + cx], a);
      }
    }
    return m;
  }
};

namespace {

Rgb blend(Rgb fg, Rgb under, int a) {
  auto mix = [a](int f, int b) { return static_cast<std::uint8_t>(b + ((f - b) * a + 127) / 255); };
  return {mix(fg.r, under.r), mix(fg.g, under.g), mix(fg.b, under.b)};
}

}  // namespace

Fonts::Fonts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Fonts::~Fonts() = default;

std::unique_ptr<Fonts> Fonts::create(std::string& error) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->ft) != 0) {
    impl->ft = nullptr;
    error = "ventrask: cannot start FreeType";
    return nullptr;
  }
  impl->fc = FcInitLoadConfigAndFonts();
  if (!impl->fc) {
    error = "ventrask: cannot load the fontconfig configuration";
    return nullptr;
  }
  if (!impl->matchFirst(familiesFor("arial"), false, false)) {
    error = "ventrask: no font for \"arial\": install Arial or Liberation Sans (fonts-liberation2)";
    return nullptr;
  }
  if (!impl->matchFirst(familiesFor("calibri"), false, false)) {
    error =
        "ventrask: no font for \"calibri\": install Calibri or Carlito (fonts-crosextra-carlito)";
    return nullptr;
  }
  if (!impl->setUpConsole()) {
    error =
        "ventrask: no console font: install DejaVu Sans Mono (fonts-dejavu-core) or Liberation "
        "Mono (fonts-liberation2)";
    return nullptr;
  }
  return std::unique_ptr<Fonts>(new Fonts(std::move(impl)));
}

void Fonts::prepare(const FontSpec& font) {
  FontEntry* e = impl_->entry(font);
  for (int c = 32; c < 127; ++c) impl_->glyph(*e, static_cast<std::uint8_t>(c));
}

int Fonts::facesFound() const {
  return static_cast<int>(impl_->resolved.size() + impl_->faces.size());
}

FontMetrics Fonts::metrics(const FontSpec& font) {
  return impl_->entry(font)->metrics;
}

int Fonts::textWidth(const FontSpec& font, std::string_view text) {
  FontEntry* e = impl_->entry(font);
  long long w = 0;
  for (char c : text) {
    w += impl_->glyph(*e, static_cast<std::uint8_t>(c)).advance;
    if (w >= kMaxTextWidth) return kMaxTextWidth;
  }
  return static_cast<int>(w);
}

namespace {

// r clipped to the image, computed without overflow for any position and size.
Rect clipped(long long x, long long y, long long w, long long h, const Image& image) {
  long long x0 = std::max(0LL, x), y0 = std::max(0LL, y);
  long long x1 = std::min<long long>(image.width(), x + w);
  long long y1 = std::min<long long>(image.height(), y + h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

}  // namespace

int Fonts::drawText(Image& image, int x, int y, const FontSpec& font, std::string_view text, Rgb fg,
                    Rgb bg, int knownWidth) {
  if (text.empty()) return 0;
  FontEntry* e = impl_->entry(font);
  const int width = knownWidth >= 0 ? knownWidth : textWidth(font, text);
  const FontMetrics& m = e->metrics;
  image.fill(clipped(x, y, width, m.cellHeight, image), bg);
  const long long baseline = static_cast<long long>(y) + m.ascent;
  long long pen = x;
  // Glyphs reach at most a cell's height beyond their cell: a line of text further above or
  // below the image has none to rasterise.
  const bool rowShows = y < static_cast<long long>(image.height()) + m.cellHeight &&
                        static_cast<long long>(y) + 2LL * m.cellHeight > 0;
  for (char c : rowShows ? text : std::string_view()) {
    // Glyphs reach at most a cell's height beyond their advance (italics); none further
    // right can show.
    if (pen >= image.width() + m.cellHeight) break;
    const Glyph& g = impl_->glyph(*e, static_cast<std::uint8_t>(c));
    long long gx = pen + g.left, gy = baseline - g.top;
    pen += g.advance;
    if (gx >= image.width() || gy >= image.height() || gx + g.width <= 0 || gy + g.height <= 0)
      continue;
    for (int row = 0; row < g.height; ++row) {
      long long py = gy + row;
      if (py < 0 || py >= image.height()) continue;
      const std::uint8_t* cov = g.coverage.data() + std::size_t(row) * g.width;
      for (int col = 0; col < g.width; ++col) {
        long long px = gx + col;
        if (cov[col] == 0 || px < 0 || px >= image.width()) continue;
        int ix = int(px), iy = int(py);
        image.set(ix, iy, cov[col] == 255 ? fg : blend(fg, image.at(ix, iy), cov[col]));
      }
    }
  }
  if (font.style & kUnderline)
    image.fill(clipped(x, static_cast<long long>(y) + e->underlineTop, width, e->underlineThickness,
                       image),
               fg);
  if (font.style & kStrikeOut)
    image.fill(
        clipped(x, static_cast<long long>(y) + e->strikeTop, width, e->strikeThickness, image), fg);
  return width;
}

void Fonts::drawConsoleGlyph(Image& image, int x, int y, unsigned char cp437, Rgb fg, Rgb bg) {
  const auto& mask = impl_->consoleMask(cp437);
  bool inside =
      x >= 0 && y >= 0 && x <= image.width() - kCellWidth && y <= image.height() - kCellHeight;
  for (int row = 0; row < kCellHeight; ++row) {
    if (inside) {
      Rgb* out = image.data() + std::size_t(y + row) * image.width() + x;
      for (int col = 0; col < kCellWidth; ++col) {
        int a = mask[row * kCellWidth + col];
        out[col] = a == 0 ? bg : a == 255 ? fg : blend(fg, bg, a);
      }
    } else {
      for (int col = 0; col < kCellWidth; ++col) {
        int a = mask[row * kCellWidth + col];
        image.set(x + col, y + row, a == 0 ? bg : a == 255 ? fg : blend(fg, bg, a));
      }
    }
  }
}

void Fonts::drawTextScaled(Image& frame, double s, Rect clip, int x, int y, const FontSpec& font,
                           std::string_view text, Rgb fg, Rgb bg, int width) {
  if (text.empty()) return;
  FontEntry* one = impl_->entry(font);
  const FontMetrics m1 = one->metrics;
  const int underlineTop = one->underlineTop, underlineThickness = one->underlineThickness;
  const int strikeTop = one->strikeTop, strikeThickness = one->strikeThickness;
  FontEntry* e = impl_->entryAtPixels(font, roundHalfUp(Impl::pixelsFor(font) * s));
  const Rect frameRect{0, 0, frame.width(), frame.height()};
  auto inside = [&](Rect r) {
    int x0 = std::max({r.x, clip.x, frameRect.x}), y0 = std::max({r.y, clip.y, frameRect.y});
    int x1 = std::min({r.x + r.w, clip.x + clip.w, frameRect.w});
    int y1 = std::min({r.y + r.h, clip.y + clip.h, frameRect.h});
    return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
  };
  // Scaled lines keep at least one pixel.
  auto line = [&](Rect r) {
    Rect q = scaledRect(r, s);
    q.w = std::max(q.w, 1);
    q.h = std::max(q.h, 1);
    return q;
  };
  width = std::clamp(width, 0, kMaxTextWidth);
  frame.fill(inside(scaledRect({x, y, width, m1.cellHeight}, s)), bg);
  // Glyphs show wherever they reach inside the clip (an italic's overhang left of the text
  // too), as drawText draws them at scale 1.
  const Rect area = inside(clip);
  if (!area.empty()) {
    const int baseline = scaledEdge(y + m1.ascent, s);
    long long pen = 0;
    for (char c : text) {
      const auto byte = static_cast<std::uint8_t>(c);
      const long long at = static_cast<long long>(x) + pen;
      pen += impl_->glyph(*one, byte).advance;
      if (at > (1 << 28) || at * s > area.x + area.w + e->metrics.cellHeight) break;
      const Glyph& g = impl_->glyph(*e, byte);
      const int gx = scaledEdge(static_cast<int>(at), s) + g.left, gy = baseline - g.top;
      for (int row = 0; row < g.height; ++row) {
        const int py = gy + row;
        if (py < area.y || py >= area.y + area.h) continue;
        const std::uint8_t* cov = g.coverage.data() + std::size_t(row) * g.width;
        for (int col = 0; col < g.width; ++col) {
          const int px = gx + col;
          if (cov[col] == 0 || px < area.x || px >= area.x + area.w) continue;
          frame.set(px, py, cov[col] == 255 ? fg : blend(fg, frame.at(px, py), cov[col]));
        }
      }
    }
  }
  if (font.style & kUnderline)
    frame.fill(inside(line({x, y + underlineTop, width, underlineThickness})), fg);
  if (font.style & kStrikeOut) frame.fill(inside(line({x, y + strikeTop, width, strikeThickness})), fg);
}

void Fonts::drawConsoleGlyph(Image& image, int x, int y, int cw, int ch, unsigned char cp437,
                             Rgb fg, Rgb bg) {
  if (cw == kCellWidth && ch == kCellHeight) return drawConsoleGlyph(image, x, y, cp437, fg, bg);
  if (cw <= 0 || ch <= 0 || cw > 64 || ch > 96) return;
  const auto& mask = impl_->sizedMask(cp437, cw, ch);
  for (int row = 0; row < ch; ++row)
    for (int col = 0; col < cw; ++col) {
      int a = mask[std::size_t(row) * cw + col];
      image.set(x + col, y + row, a == 0 ? bg : a == 255 ? fg : blend(fg, bg, a));
    }
}

Fonts::TextFace Fonts::textFace(const FontSpec& font, double s) {
  const FontEntry* one = impl_->entry(font);
  TextFace f;
  f.metrics = one->metrics;
  f.underlineTop = one->underlineTop;
  f.underlineThickness = one->underlineThickness;
  f.strikeTop = one->strikeTop;
  f.strikeThickness = one->strikeThickness;
  f.scaledCellHeight =
      impl_->entryAtPixels(font, roundHalfUp(Impl::pixelsFor(font) * s))->metrics.cellHeight;
  return f;
}

Fonts::GlyphCoverage Fonts::scaledGlyph(const FontSpec& font, double s, std::uint8_t byte) {
  GlyphCoverage out;
  out.advance = impl_->glyph(*impl_->entry(font), byte).advance;
  const Glyph& g =
      impl_->glyph(*impl_->entryAtPixels(font, roundHalfUp(Impl::pixelsFor(font) * s)), byte);
  out.left = g.left;
  out.top = g.top;
  out.width = g.width;
  out.height = g.height;
  out.coverage = g.coverage.data();
  return out;
}

const std::uint8_t* Fonts::consoleCoverage(std::uint8_t cp437, int cw, int ch) {
  if (cw == kCellWidth && ch == kCellHeight) return impl_->consoleMask(cp437).data();
  if (cw <= 0 || ch <= 0 || cw > 64 || ch > 96) return nullptr;
  return impl_->sizedMask(cp437, cw, ch).data();
}

}  // namespace ventrask
