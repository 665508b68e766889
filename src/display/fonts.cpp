// Fonts, one per session, over the process's shared FontCatalogue: the session's own faces
// (face_cache), text glyphs (glyph_cache) and console masks (console_glyphs), and the drawing
// of them into images. An entry per (face, points, style) for frames at scale 1 and per
// (face, pixels, style) for scaled frames; the last entry used is remembered, as text comes
// in runs of one font.
#include "display/fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "display/console_glyphs.h"
#include "display/face_cache.h"
#include "display/font_catalogue.h"
#include "display/glyph_cache.h"

namespace ventrask {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Rgb blend(Rgb fg, Rgb under, int a) {
  auto mix = [a](int f, int b) { return static_cast<std::uint8_t>(b + ((f - b) * a + 127) / 255); };
  return {mix(fg.r, under.r), mix(fg.g, under.g), mix(fg.b, under.b)};
}

int pixelsFor(const FontSpec& spec) {
  long pixels = static_cast<long>(std::floor(spec.points * 4.0 / 3.0));
  return static_cast<int>(std::clamp<long>(pixels, kMinPixels, kMaxPixels));
}

}  // namespace

struct Fonts::Impl {
  // Declared in this order so that the entries go before the faces they point into, and the
  // faces before the catalogue's bytes they read.
  std::shared_ptr<const FontCatalogue> catalogue;
  FaceCache faces;
  ConsoleGlyphs console;
  // What this session has asked the catalogue, so each name is looked up once per session.
  std::map<std::tuple<std::string, bool, bool>, const FaceFile*> resolved;
  std::map<std::tuple<std::string, int, int>, FontEntry> entries;  // lowered face, points, style
  // Entries for scaled frames: lowered face, pixels, style.
  std::map<std::tuple<std::string, int, int>, FontEntry> pixelEntries;
  FontSpec lastSpec;
  FontEntry* lastEntry = nullptr;
  // The same for scaled frames, whose texts also come in runs of one font.
  FontSpec lastPixelSpec;
  int lastPixelPpem = -1;
  FontEntry* lastPixelEntry = nullptr;
  // A glyph's pixel over its text's own background, by coverage, per colour pair: a glyph
  // drawn where only that background lies is a look-up a pixel. Few pairs are in use.
  std::map<std::uint64_t, std::array<Rgb, 256>> overBackground;

  explicit Impl(std::shared_ptr<const FontCatalogue> c)
      : catalogue(std::move(c)), console(faces, catalogue->console()) {}

  const FaceFile* resolve(const std::string& lowered, bool bold, bool italic) {
    auto key = std::make_tuple(lowered, bold, italic);
    auto it = resolved.find(key);
    if (it == resolved.end())
      it = resolved.emplace(key, catalogue->resolve(lowered, bold, italic)).first;
    return it->second;
  }

  void build(FontEntry& e, const std::string& lowered, const FontSpec& spec, int ppem) {
    if (const FaceFile* file = resolve(lowered, spec.style & kBold, spec.style & kItalic))
      faces.build(e, *file, ppem);
  }

  FontEntry* entry(const FontSpec& spec) {
    if (lastEntry && spec == lastSpec) return lastEntry;
    std::string lowered = lower(spec.face);
    auto key = std::make_tuple(lowered, spec.points, spec.style);
    auto it = entries.find(key);
    if (it == entries.end()) {
      it = entries.emplace(key, FontEntry{}).first;
      build(it->second, lowered, spec, pixelsFor(spec));
    }
    lastSpec = spec;
    lastEntry = &it->second;
    return lastEntry;
  }

  const std::array<Rgb, 256>& blendsOver(Rgb fg, Rgb bg) {
    const std::uint64_t key = (std::uint64_t(fg.r) << 40) | (std::uint64_t(fg.g) << 32) |
                              (std::uint64_t(fg.b) << 24) | (std::uint64_t(bg.r) << 16) |
                              (std::uint64_t(bg.g) << 8) | bg.b;
    auto it = overBackground.find(key);
    if (it != overBackground.end()) return it->second;
    if (overBackground.size() >= 64) overBackground.clear();  // bounded, however many pairs
    std::array<Rgb, 256> t;
    for (int a = 0; a < 256; ++a) t[std::size_t(a)] = a == 0 ? bg : a == 255 ? fg : blend(fg, bg, a);
    return overBackground.emplace(key, t).first->second;
  }

  FontEntry* entryAtPixels(const FontSpec& spec, int ppem) {
    ppem = std::clamp(ppem, kMinPixels, kMaxPixels);
    if (lastPixelEntry && ppem == lastPixelPpem && spec == lastPixelSpec) return lastPixelEntry;
    std::string lowered = lower(spec.face);
    auto key = std::make_tuple(lowered, ppem, spec.style);
    auto it = pixelEntries.find(key);
    if (it == pixelEntries.end()) {
      it = pixelEntries.emplace(key, FontEntry{}).first;
      build(it->second, lowered, spec, ppem);
    }
    lastPixelSpec = spec;
    lastPixelPpem = ppem;
    lastPixelEntry = &it->second;
    return lastPixelEntry;
  }
};


Fonts::Fonts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Fonts::~Fonts() = default;

std::unique_ptr<Fonts> Fonts::create(std::string& error) {
  return create(FontCatalogue::shared(error), error);
}

std::unique_ptr<Fonts> Fonts::create(std::shared_ptr<const FontCatalogue> catalogue,
                                     std::string& error) {
  if (!catalogue) return nullptr;  // error says why
  auto impl = std::make_unique<Impl>(std::move(catalogue));
  if (!impl->faces.ok()) {
    error = "ventrask: cannot start FreeType";
    return nullptr;
  }
  if (!impl->console.fits(kCellWidth, kCellHeight)) {
    error = "ventrask: the console font cannot be drawn in its cell";
    return nullptr;
  }
  return std::unique_ptr<Fonts>(new Fonts(std::move(impl)));
}

void Fonts::prepare(const FontSpec& font) {
  FontEntry* e = impl_->entry(font);
  for (int c = 32; c < 127; ++c) glyph(*e, static_cast<std::uint8_t>(c));
}

int Fonts::facesFound() const {
  return static_cast<int>(impl_->resolved.size()) + impl_->faces.opened();
}

FontMetrics Fonts::metrics(const FontSpec& font) {
  return impl_->entry(font)->metrics;
}

int Fonts::textWidth(const FontSpec& font, std::string_view text) {
  FontEntry* e = impl_->entry(font);
  long long w = 0;
  for (char c : text) {
    w += glyph(*e, static_cast<std::uint8_t>(c)).advance;
    if (w >= kMaxTextWidth) return kMaxTextWidth;
  }
  return static_cast<int>(w);
}

namespace {

// r clipped to a w x h image, computed without overflow for any position and size.
Rect clipped(long long x, long long y, long long w, long long h, int iw, int ih) {
  long long x0 = std::max(0LL, x), y0 = std::max(0LL, y);
  long long x1 = std::min<long long>(iw, x + w);
  long long y1 = std::min<long long>(ih, y + h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// One pass of drawText over a w x h image: paints when image is given, and finds the box
// of what it paints either way, so that measuring and drawing cannot disagree.
void textPass(Image* image, int iw, int ih, FontEntry& e, int x, int y, int width,
              std::string_view text, int style, Rgb fg, Rgb bg, Rect* painted) {
  const FontMetrics& m = e.metrics;
  const Rect cell = clipped(x, y, width, m.cellHeight, iw, ih);
  if (image) image->fill(cell, bg);
  // The box of what is painted: the cells, and every glyph's bitmap that shows.
  long long px0 = cell.x, py0 = cell.y, px1 = cell.x + cell.w, py1 = cell.y + cell.h;
  if (cell.empty()) px0 = py0 = 1LL << 40, px1 = py1 = -(1LL << 40);
  const long long baseline = static_cast<long long>(y) + m.ascent;
  long long pen = x;
  // Glyphs reach at most a cell's height beyond their cell: a line of text further above or
  // below the image has none to rasterise.
  const bool rowShows =
      y < static_cast<long long>(ih) + m.cellHeight && static_cast<long long>(y) + 2LL * m.cellHeight > 0;
  for (char c : rowShows ? text : std::string_view()) {
    // Glyphs reach at most a cell's height beyond their advance (italics); none further
    // right can show.
    if (pen >= iw + m.cellHeight) break;
    const Glyph& g = glyph(e, static_cast<std::uint8_t>(c));
    long long gx = pen + g.left, gy = baseline - g.top;
    pen += g.advance;
    if (gx >= iw || gy >= ih || gx + g.width <= 0 || gy + g.height <= 0) continue;
    if (painted && g.width > 0 && g.height > 0) {
      px0 = std::min(px0, std::max(gx, 0LL));
      py0 = std::min(py0, std::max(gy, 0LL));
      px1 = std::max(px1, std::min<long long>(gx + g.width, iw));
      py1 = std::max(py1, std::min<long long>(gy + g.height, ih));
    }
    if (!image) continue;
    for (int row = 0; row < g.height; ++row) {
      long long py = gy + row;
      if (py < 0 || py >= ih) continue;
      const std::uint8_t* cov = g.coverage.data() + std::size_t(row) * g.width;
      for (int col = 0; col < g.width; ++col) {
        long long px = gx + col;
        if (cov[col] == 0 || px < 0 || px >= iw) continue;
        int ix = int(px), iy = int(py);
        image->set(ix, iy, cov[col] == 255 ? fg : blend(fg, image->at(ix, iy), cov[col]));
      }
    }
  }
  if (image && (style & kUnderline))
    image->fill(clipped(x, static_cast<long long>(y) + e.underlineTop, width, e.underlineThickness,
                        iw, ih),
                fg);
  if (image && (style & kStrikeOut))
    image->fill(
        clipped(x, static_cast<long long>(y) + e.strikeTop, width, e.strikeThickness, iw, ih), fg);
  if (painted && px1 > px0 && py1 > py0)
    *painted = {int(px0), int(py0), int(px1 - px0), int(py1 - py0)};
}

}  // namespace

int Fonts::drawText(Image& image, int x, int y, const FontSpec& font, std::string_view text, Rgb fg,
                    Rgb bg, int knownWidth, Rect* painted) {
  if (painted) *painted = {};
  if (text.empty()) return 0;
  FontEntry* e = impl_->entry(font);
  const int width = knownWidth >= 0 ? knownWidth : textWidth(font, text);
  textPass(&image, image.width(), image.height(), *e, x, y, width, text, font.style, fg, bg,
           painted);
  return width;
}

int Fonts::measureText(int imageWidth, int imageHeight, int x, int y, const FontSpec& font,
                       std::string_view text, int knownWidth, Rect* painted) {
  if (painted) *painted = {};
  if (text.empty()) return 0;
  FontEntry* e = impl_->entry(font);
  const int width = knownWidth >= 0 ? knownWidth : textWidth(font, text);
  textPass(nullptr, imageWidth, imageHeight, *e, x, y, width, text, font.style, {}, {}, painted);
  return width;
}

void Fonts::drawConsoleGlyph(Image& image, int x, int y, unsigned char cp437, Rgb fg, Rgb bg) {
  const auto& mask = impl_->console.mask(cp437, kCellWidth, kCellHeight);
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
  FontEntry* e = impl_->entryAtPixels(font, roundHalfUp(pixelsFor(font) * s));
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
    const Rect cells = scaledRect({x, y, width, m1.cellHeight}, s);
    const std::array<Rgb, 256>& over = impl_->blendsOver(fg, bg);
    int drawnRight = -(1 << 30);  // right of every glyph box so far
    const int baseline = scaledEdge(y + m1.ascent, s);
    long long pen = 0;
    for (char c : text) {
      const auto byte = static_cast<std::uint8_t>(c);
      const long long at = static_cast<long long>(x) + pen;
      pen += glyph(*one, byte).advance;
      if (at > (1 << 28) || at * s > area.x + area.w + e->metrics.cellHeight) break;
      const Glyph& g = glyph(*e, byte);
      const int gx = scaledEdge(static_cast<int>(at), s) + g.left, gy = baseline - g.top;
      // The glyph's rows and columns inside the area (which lies inside the frame).
      const int r0 = std::max(0, area.y - gy), r1 = std::min(g.height, area.y + area.h - gy);
      const int c0 = std::max(0, area.x - gx), c1 = std::min(g.width, area.x + area.w - gx);
      // Inside the text's cells (just filled) and right of the glyphs before it, the glyph
      // lies over its background only.
      const bool overCells = gx >= drawnRight && cells.covers({gx, gy, g.width, g.height});
      drawnRight = std::max(drawnRight, gx + g.width);
      if (overCells) {
        for (int row = r0; row < r1; ++row) {
          const std::uint8_t* cov = g.coverage.data() + std::size_t(row) * g.width;
          Rgb* out = frame.data() + std::size_t(gy + row) * frame.width();
          for (int col = c0; col < c1; ++col)
            if (cov[col] != 0) out[gx + col] = over[cov[col]];
        }
        continue;
      }
      for (int row = r0; row < r1; ++row) {
        const std::uint8_t* cov = g.coverage.data() + std::size_t(row) * g.width;
        Rgb* out = frame.data() + std::size_t(gy + row) * frame.width();
        for (int col = c0; col < c1; ++col) {
          const int a = cov[col];
          if (a == 0) continue;
          Rgb& px = out[gx + col];
          px = a == 255 ? fg : blend(fg, px, a);
        }
      }
    }
  }
  if (font.style & kUnderline)
    frame.fill(inside(line({x, y + underlineTop, width, underlineThickness})), fg);
  if (font.style & kStrikeOut)
    frame.fill(inside(line({x, y + strikeTop, width, strikeThickness})), fg);
}

Rect Fonts::textCellsScaled(double s, int x, int y, const FontSpec& font, std::string_view text,
                            int width) {
  if (text.empty()) return {};
  return scaledRect({x, y, std::clamp(width, 0, kMaxTextWidth), impl_->entry(font)->metrics.cellHeight},
                    s);
}

Rect Fonts::textBoundsScaled(double s, int x, int y, const FontSpec& font, std::string_view text,
                             int width, int maxX) {
  if (text.empty()) return {};
  FontEntry* one = impl_->entry(font);
  const FontMetrics m1 = one->metrics;
  const int underlineTop = one->underlineTop, underlineThickness = one->underlineThickness;
  const int strikeTop = one->strikeTop, strikeThickness = one->strikeThickness;
  FontEntry* e = impl_->entryAtPixels(font, roundHalfUp(pixelsFor(font) * s));
  width = std::clamp(width, 0, kMaxTextWidth);
  long long x0 = 1LL << 40, y0 = 1LL << 40, x1 = -(1LL << 40), y1 = -(1LL << 40);
  auto add = [&](Rect r) {
    if (r.empty()) return;
    x0 = std::min<long long>(x0, r.x);
    y0 = std::min<long long>(y0, r.y);
    x1 = std::max<long long>(x1, static_cast<long long>(r.x) + r.w);
    y1 = std::max<long long>(y1, static_cast<long long>(r.y) + r.h);
  };
  auto line = [&](Rect r) {
    Rect q = scaledRect(r, s);
    q.w = std::max(q.w, 1);
    q.h = std::max(q.h, 1);
    return q;
  };
  add(scaledRect({x, y, width, m1.cellHeight}, s));
  const int baseline = scaledEdge(y + m1.ascent, s);
  long long pen = 0;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    const long long at = static_cast<long long>(x) + pen;
    pen += glyph(*one, byte).advance;
    if (at > (1 << 28) || at * s > static_cast<double>(maxX) + e->metrics.cellHeight) break;
    const Glyph& g = glyph(*e, byte);
    if (g.width <= 0 || g.height <= 0) continue;
    add({scaledEdge(static_cast<int>(at), s) + g.left, baseline - g.top, g.width, g.height});
  }
  if (font.style & kUnderline) add(line({x, y + underlineTop, width, underlineThickness}));
  if (font.style & kStrikeOut) add(line({x, y + strikeTop, width, strikeThickness}));
  if (x1 <= x0 || y1 <= y0) return {};
  auto held = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); };
  return {held(x0), held(y0), held(x1) - held(x0), held(y1) - held(y0)};
}

void Fonts::drawConsoleGlyph(Image& image, int x, int y, int cw, int ch, unsigned char cp437,
                             Rgb fg, Rgb bg) {
  if (cw == kCellWidth && ch == kCellHeight) return drawConsoleGlyph(image, x, y, cp437, fg, bg);
  if (cw <= 0 || ch <= 0 || cw > 64 || ch > 96) return;
  const auto& mask = impl_->console.mask(cp437, cw, ch);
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
      impl_->entryAtPixels(font, roundHalfUp(pixelsFor(font) * s))->metrics.cellHeight;
  return f;
}

Fonts::GlyphCoverage Fonts::scaledGlyph(const FontSpec& font, double s, std::uint8_t byte) {
  GlyphCoverage out;
  out.advance = glyph(*impl_->entry(font), byte).advance;
  const Glyph& g = glyph(*impl_->entryAtPixels(font, roundHalfUp(pixelsFor(font) * s)), byte);
  out.left = g.left;
  out.top = g.top;
  out.width = g.width;
  out.height = g.height;
  out.coverage = g.coverage.data();
  return out;
}

const std::uint8_t* Fonts::consoleCoverage(std::uint8_t cp437, int cw, int ch) {
  if (cw <= 0 || ch <= 0 || cw > 64 || ch > 96) return nullptr;
  return impl_->console.mask(cp437, cw, ch).data();
}

}  // namespace ventrask
