// Fonts: a face name, points and style bits resolved through fontconfig to a FreeType face
// ("arial" -> Arial or its metric twin Liberation Sans, "calibri" -> Carlito, "MS Sans
// Serif" -> a sans face), sized for 96 dpi (p points are floor(p * 4 / 3) pixels of em).
// Text bytes are Windows-1252. Glyphs and metrics are cached per face and size.
//
// One Fonts per session: its caches fill as it draws and it has its own FreeType library and
// faces, so it is not safe to share between threads, and sessions in different threads never
// wait for each other's glyphs. The fontconfig configuration and the face files are the
// process's, loaded once and shared read-only by every Fonts (font_catalogue.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask {

// Text widths are held to this many pixels, so that sums of them cannot overflow.
inline constexpr int kMaxTextWidth = 1 << 24;

enum FontStyle : int { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

struct FontSpec {
  std::string face = "MS Sans Serif";
  int points = 8;
  int style = 0;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct FontMetrics {
  int ascent = 0;      // baseline below the top of the character cell
  int cellHeight = 0;  // ascent + descent
  int lineHeight = 0;  // cell height + external leading
};

class FontCatalogue;

class Fonts {
 public:
  // Finds the faces the program needs in the process's catalogue (loading it the first time);
  // on failure returns null and sets error to one line naming the face that is missing.
  static std::unique_ptr<Fonts> create(std::string& error);
  // The same over a given catalogue; null catalogue: null, error left as it is.
  static std::unique_ptr<Fonts> create(std::shared_ptr<const FontCatalogue> catalogue,
                                       std::string& error);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Finds the font's face, loads it at its size and renders its printable ASCII glyphs now,
  // so that the first text drawn in it does not wait for that; what is drawn is the same
  // either way.
  void prepare(const FontSpec& font);
  // How many face look-ups and face loads have been made so far.
  int facesFound() const;

  FontMetrics metrics(const FontSpec& font);
  int textWidth(const FontSpec& font, std::string_view text);
  // Draws text with its top-left corner at (x, y): every character's cell (advance by cell
  // height) painted in bg, then the glyph in fg; underline and strike-out as lines. Clipped
  // to the image. Returns the text's width; a caller that knows it already (knownWidth >= 0,
  // as textWidth gives it) spares measuring the whole text again. painted, when given, gets
  // the box of the image's pixels it may have changed (glyphs reach outside their cells).
  int drawText(Image& image, int x, int y, const FontSpec& font, std::string_view text, Rgb fg,
               Rgb bg, int knownWidth = -1, Rect* painted = nullptr);
  // What drawText returns and reports as painted on an image of that size, painting nothing.
  int measureText(int imageWidth, int imageHeight, int x, int y, const FontSpec& font,
                  std::string_view text, int knownWidth = -1, Rect* painted = nullptr);
  // A console character (code page 437) in the 8 x 12 cell whose top-left is (x, y).
  void drawConsoleGlyph(Image& image, int x, int y, unsigned char cp437, Rgb fg, Rgb bg);

  // For frames composed at a scale s other than 1. The text is laid out as at scale 1 with
  // its top-left at (x, y) in scale-1 frame units and width as measured there; each glyph is
  // rasterised at s times the size and placed at s times its scale-1 pen position, so the
  // text fills s times its scale-1 box. Only frame pixels inside clip are painted.
  void drawTextScaled(Image& frame, double s, Rect clip, int x, int y, const FontSpec& font,
                      std::string_view text, Rgb fg, Rgb bg, int width);
  // The box of frame pixels drawTextScaled may paint for this text (its cells, every glyph's
  // bitmap and its lines), unclipped; glyphs whose pen lies right of maxX are left out, as
  // they are when drawn into a frame that ends there.
  Rect textBoundsScaled(double s, int x, int y, const FontSpec& font, std::string_view text,
                        int width, int maxX);
  // The frame pixels drawTextScaled fills in bg for this text (its cells at s), unclipped.
  Rect textCellsScaled(double s, int x, int y, const FontSpec& font, std::string_view text,
                       int width);
  // A console character in the cw x ch cell whose top-left is (x, y), drawn for that cell size
  // (line characters with lines scaled to it, the others from the console face fitted to it).
  void drawConsoleGlyph(Image& image, int x, int y, int cw, int ch, unsigned char cp437, Rgb fg,
                        Rgb bg);

  // For a page that composes frames itself exactly as drawTextScaled and drawConsoleGlyph do.
  // A font at scale s: its scale-1 metrics and lines, and the cell height of its entry at s
  // (which bounds how far right of the clip glyphs are still drawn).
  struct TextFace {
    FontMetrics metrics;
    int underlineTop = 0, underlineThickness = 1, strikeTop = 0, strikeThickness = 1;
    int scaledCellHeight = 0;
  };
  TextFace textFace(const FontSpec& font, double s);
  // A byte's glyph as drawTextScaled draws it: its scale-1 advance, and its box and 8-bit
  // coverage (width x height, valid while this Fonts lives) at s.
  struct GlyphCoverage {
    int advance = 0, left = 0, top = 0, width = 0, height = 0;
    const std::uint8_t* coverage = nullptr;
  };
  GlyphCoverage scaledGlyph(const FontSpec& font, double s, std::uint8_t byte);
  // A console character's cw x ch coverage as drawConsoleGlyph draws it (valid while this
  // Fonts lives); null for a cell size it draws nothing in.
  const std::uint8_t* consoleCoverage(std::uint8_t cp437, int cw, int ch);

  struct Impl;

 private:
  explicit Fonts(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ventrask
