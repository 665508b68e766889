// Fonts: a face name, points and style bits resolved through fontconfig to a FreeType face
// ("arial" -> Arial or its metric twin Liberation Sans, "calibri" -> Carlito, "MS Sans
// Serif" -> a sans face), sized for 96 dpi (p points are floor(p * 4 / 3) pixels of em).
// Text bytes are Windows-1252. Glyphs and metrics are cached per face and size.
//
// One Fonts per session: its caches fill as it draws and it has its own fontconfig
// configuration and FreeType library, so it is not safe to share between threads, and
// sessions in different threads never wait for each other's glyphs. One more session's Fonts
// costs about 0.7 MiB of heap and 2.7 MiB of resident memory (bench/session_memory.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask {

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

class Fonts {
 public:
  // Finds the faces the program needs; on failure returns null and sets error to one line
  // naming the face that is missing.
  static std::unique_ptr<Fonts> create(std::string& error);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  FontMetrics metrics(const FontSpec& font);
  int textWidth(const FontSpec& font, std::string_view text);
  // Draws text with its top-left corner at (x, y): every character's cell (advance by cell
  // height) painted in bg, then the glyph in fg; underline and strike-out as lines. Clipped
  // to the image. Returns the text's width.
  int drawText(Image& image, int x, int y, const FontSpec& font, std::string_view text, Rgb fg,
               Rgb bg);
  // A console character (code page 437) in the 8 x 12 cell whose top-left is (x, y).
  void drawConsoleGlyph(Image& image, int x, int y, unsigned char cp437, Rgb fg, Rgb bg);

  struct Impl;

 private:
  explicit Fonts(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ventrask
