/*
 * Measures and draws text through `Fonts`, then reads the pixels of small in-memory images to see
 * what was painted. Most tests take a ready `fonts` from the fixture, ask it for widths or
 * metrics, draw with the same font spec and compare the drawing with those numbers. The code page
 * test covers the byte mappings by themselves. The last three tests build their own catalogue or
 * `Fonts`, to check the error text, the lifetime of the catalogue and creation from several
 * threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "display/code_pages.h"
#include "display/font_catalogue.h"
#include "display/fonts.h"
#include "unit/fonts_fixture.h"

namespace ventrask {
namespace {

class FontsTest : public test::FontsFixture {};

// The three colours differ from one another, so a pixel's colour tells its story: kPaper was never
// touched, kBg was painted as background, kFg is ink.
constexpr Rgb kFg{10, 20, 30};
constexpr Rgb kBg{250, 240, 200};
constexpr Rgb kPaper{1, 2, 3};

// Counts exact matches in a half-open rectangle: x runs from r.x to r.x + r.w - 1, and y likewise.
// A rectangle of zero width or height gives 0. Nothing is clipped here, so callers pass rectangles
// that lie inside the image.
int countPixels(const Image& img, Rect r, Rgb c) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += img.at(x, y) == c;
  return n;
}

TEST_F(FontsTest, WidthsGrowWithTheText) {
  for (const char* face : {"arial", "calibri", "MS Sans Serif"}) {
    FontSpec f{face, 12, 0};
    EXPECT_EQ(fonts->textWidth(f, ""), 0);
    int one = fonts->textWidth(f, "W");
    int two = fonts->textWidth(f, "WW");
    // Needed beside the next check, since a width of 0 would also satisfy two == 2 * one.
    EXPECT_GT(one, 0) << face;
    EXPECT_EQ(two, 2 * one) << face << ": whole-pixel advances, no kerning";
    EXPECT_LT(fonts->textWidth(f, "Accession"), fonts->textWidth(f, "Accessions")) << face;
  }
}

// The comparison is strict, so a bold style that merely reused the regular advances would fail.
TEST_F(FontsTest, BoldIsWiderThanRegular) {
  for (const char* face : {"arial", "calibri"})
    EXPECT_GT(fonts->textWidth({face, 12, kBold}, "Glutenin alleles of wheat"),
              fonts->textWidth({face, 12, 0}, "Glutenin alleles of wheat"))
        << face;
}

TEST_F(FontsTest, MetricsFollowTheWindowsAscentAndDescent) {
  // 16 points are a 21-pixel em; Arial's metrics (and its twin's) give 19 + 4 and one pixel
  // of external leading.
  FontMetrics m = fonts->metrics({"arial", 16, 0});
  EXPECT_EQ(m.ascent, 19);
  EXPECT_EQ(m.cellHeight, 23);
  EXPECT_EQ(m.lineHeight, 24);
  // Bigger sizes are taller; the line is never shorter than the cell.
  for (const char* face : {"arial", "calibri", "MS Sans Serif"}) {
    // Restarts for each face, as heights are compared only between sizes of one face. The check
    // below allows equal heights, because two neighbouring sizes may round to the same number of
    // pixels.
    int last = 0;
    for (int points : {6, 8, 10, 12, 14, 20, 28}) {
      FontMetrics fm = fonts->metrics({face, points, 0});
      EXPECT_GE(fm.cellHeight, last) << face << " " << points;
      EXPECT_GE(fm.lineHeight, fm.cellHeight);
      EXPECT_GT(fm.ascent, 0);
      EXPECT_LE(fm.ascent, fm.cellHeight);
      last = fm.cellHeight;
    }
  }
}

TEST_F(FontsTest, FaceNamesMatchWithoutRegardToCase) {
  EXPECT_EQ(fonts->textWidth({"ARIAL", 10, 0}, "Triticum"),
            fonts->textWidth({"arial", 10, 0}, "Triticum"));
  EXPECT_EQ(fonts->textWidth({"Calibri", 10, 1}, "Triticum"),
            fonts->textWidth({"calibri", 10, 1}, "Triticum"));
  EXPECT_EQ(fonts->metrics({"ms sans serif", 8, 0}).lineHeight,
            fonts->metrics({"MS Sans Serif", 8, 0}).lineHeight);
}

TEST_F(FontsTest, UnknownFacesAndOddSizesStillDraw) {
  Image img(200, 100, kPaper);
  // An unknown face, an empty name, zero, negative and enormous sizes. The cell height must stay
  // positive for each of them, while a width of 0 is accepted.
  for (FontSpec f :
       {FontSpec{"No Such Face At All", 10, 0}, FontSpec{"", 10, 3}, FontSpec{"arial", 0, 0},
        FontSpec{"arial", -40, 15}, FontSpec{"calibri", 32000, 0}}) {
    FontMetrics m = fonts->metrics(f);
    EXPECT_GT(m.cellHeight, 0) << f.face << " " << f.points;
    EXPECT_GE(fonts->textWidth(f, "Mx"), 0);
    fonts->drawText(img, 5, 5, f, "Mx", kFg, kBg);  // clipped, must not fault
  }
}

TEST_F(FontsTest, HugeTextsAndPositionsStaySafe) {
  // A field of millions of characters at the largest size: its width is capped, not wrapped
  // round, and drawing it anywhere only paints what lies in the image.
  std::string text(3'000'000, 'W');
  FontSpec big{"arial", 30000, 0};
  // Without a cap the sum would leave the int range: even at 1,000 pixels a letter, 3,000,000
  // letters make 3,000,000,000, above 2,147,483,647. A result below 1 << 30 also leaves room to
  // add two such widths without overflow.
  int w = fonts->textWidth(big, text);
  EXPECT_GT(w, 1'000'000);
  EXPECT_LT(w, 1 << 30);
  Image img(64, 64, kPaper);
  // Only 647 below the largest int, so adding nearly any text width to it in 32 bits would
  // overflow. Its negative is representable as well.
  constexpr int kFar = 2'147'483'000;
  for (auto [x, y] : {std::pair{kFar, kFar}, std::pair{-kFar, -kFar}, std::pair{-kFar, 0},
                      std::pair{0, 0}, std::pair{-w + 30, 10}}) {
    // The returned width is that of the whole text, wherever it is drawn and however little of it
    // is visible. Underline and strike-out do not change it, so the plain style serves as the
    // reference.
    EXPECT_EQ(fonts->drawText(img, x, y, {"arial", 12, kUnderline | kStrikeOut}, text, kFg, kBg),
              fonts->textWidth({"arial", 12, 0}, text));
    fonts->drawConsoleGlyph(img, x, y, 'A', kFg, kBg);
  }
  // The text at (0, 0) and the console glyph after it are the last to reach this pixel, and both
  // leave background there. The final pair starts at y = 10 and cannot touch row 0.
  EXPECT_EQ(img.at(0, 0), kBg) << "the text drawn at (0, 0) covers the image";
}

TEST_F(FontsTest, DrawTextPaintsEachCellThenTheGlyphs) {
  Image img(300, 60, kPaper);
  FontSpec f{"arial", 16, 0};
  FontMetrics m = fonts->metrics(f);
  int w = fonts->drawText(img, 10, 5, f, "Hi there", kFg, kBg);
  EXPECT_EQ(w, fonts->textWidth(f, "Hi there"));
  // The width comes from the drawing call and the height from the metrics, so the scan below ties
  // both to what was really painted.
  Rect cell{10, 5, w, m.cellHeight};
  int fg = 0, paper = 0;
  for (int y = cell.y; y < cell.y + cell.h; ++y)
    for (int x = cell.x; x < cell.x + cell.w; ++x) {
      Rgb c = img.at(x, y);
      fg += c == kFg;
      paper += c == kPaper;
    }
  EXPECT_EQ(paper, 0) << "the whole cell is painted";
  EXPECT_GT(fg, 20) << "the glyphs are drawn";
  // Nothing is painted outside the cell for upright text.
  EXPECT_EQ(countPixels(img, {0, 0, 300, 5}, kPaper), 300 * 5);
  // With the 23-pixel cell of this font the strip starts at row 28 and is 32 rows high, which
  // makes 300 * 32 = 9,600 untouched pixels. The checks around it do the same for the strip above
  // and the one to the right.
  EXPECT_EQ(countPixels(img, {0, 5 + m.cellHeight, 300, 60 - 5 - m.cellHeight}, kPaper),
            300 * (55 - m.cellHeight));
  EXPECT_EQ(countPixels(img, {10 + w, 0, 290 - w, 60}, kPaper), (290 - w) * 60);
  // A blank paints only its cell.
  Image blank(100, 40, kPaper);
  // A blank has no ink, so the cell must be entirely background and the image must hold no pixel
  // of kFg at all.
  int bw = fonts->drawText(blank, 0, 0, f, " ", kFg, kBg);
  EXPECT_EQ(countPixels(blank, {0, 0, bw, m.cellHeight}, kBg), bw * m.cellHeight);
  EXPECT_EQ(countPixels(blank, {0, 0, 100, 40}, kFg), 0);
}

TEST_F(FontsTest, UnderlineAndStrikeOutAreFullWidthLines) {
  for (int style : {kUnderline, kStrikeOut}) {
    FontSpec f{"arial", 12, style};
    Image img(200, 40, kPaper);
    int w = fonts->drawText(img, 0, 0, f, "  ", kFg, kBg);  // blanks: only the line shows
    int cellH = fonts->metrics(f).cellHeight;
    int fullRows = 0;
    // Counts the rows that are ink over the full width w. The thickness of the line is left open,
    // so one row or more will do.
    for (int y = 0; y < cellH; ++y) fullRows += countPixels(img, {0, y, w, 1}, kFg) == w;
    EXPECT_GE(fullRows, 1) << style;
    // The total equals the full rows times w only if no row is partly inked and no ink lies beyond
    // the text's width or below its cell.
    EXPECT_EQ(countPixels(img, {0, 0, 200, 40}, kFg), fullRows * w) << style;
  }
  // Underline sits below strike-out.
  auto lineRow = [&](int style) {
    Image img(100, 40, kPaper);
    fonts->drawText(img, 0, 0, {"arial", 12, style}, " ", kFg, kBg);
    for (int y = 0; y < 40; ++y)
      if (img.at(1, y) == kFg) return y;
    return -1;
  };
  EXPECT_GT(lineRow(kUnderline), lineRow(kStrikeOut));
}

TEST_F(FontsTest, TextIsClippedToTheImage) {
  // The image is smaller than the text in both directions. The three positions cut it at the left
  // and top, cut it at the right and bottom, and put it wholly outside. Each call must still
  // return the unclipped width.
  Image img(30, 10, kPaper);
  FontSpec f{"calibri", 20, kItalic};
  EXPECT_EQ(fonts->drawText(img, -15, -8, f, "Wheat", kFg, kBg), fonts->textWidth(f, "Wheat"));
  EXPECT_EQ(fonts->drawText(img, 25, 5, f, "Wheat", kFg, kBg), fonts->textWidth(f, "Wheat"));
  EXPECT_EQ(fonts->drawText(img, 5000, -5000, f, "Wheat", kFg, kBg), fonts->textWidth(f, "Wheat"));
}

TEST_F(FontsTest, TextBytesAreWindows1252) {
  // The euro sign and the typographic quotes are real glyphs, not the missing-glyph box
  // that the undefined byte 0x81 shows.
  FontSpec f{"arial", 16, 0};
  // Turns a drawing into a string of 60 * 40 = 2,400 characters, so two glyphs compare as strings.
  // The image starts in kBg, not kPaper, so that the painted cell and the area around it look
  // alike and only the ink differs.
  auto ink = [&](const char* text) {
    Image img(60, 40, kBg);
    fonts->drawText(img, 0, 0, f, text, kFg, kBg);
    std::string bits;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) bits += img.at(x, y) == kBg ? '.' : '#';
    return bits;
  };
  EXPECT_NE(ink("\x80"), ink("\x81"));
  EXPECT_NE(ink("\x93"), ink("\x81"));
  EXPECT_EQ(fonts->textWidth(f, "\xe9"), fonts->textWidth(f, "e")) << "Latin-1 e acute";
}

TEST(CodePages, MapBytesBothWays) {
  EXPECT_EQ(cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(cp1252ToUnicode(0x93), U'\u201C');
  EXPECT_EQ(cp1252ToUnicode(0x9F), U'\u0178');
  // A byte the code page leaves undefined comes back as its own value, not as an error.
  EXPECT_EQ(cp1252ToUnicode(0x81), char32_t(0x81));
  EXPECT_EQ(cp1252ToUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(cp1252ToUnicode('A'), U'A');
  EXPECT_EQ(cp437ToUnicode(201), U'\u2554');
  EXPECT_EQ(cp437ToUnicode(219), U'\u2588');
  EXPECT_EQ(cp437ToUnicode(130), U'\u00E9');
  // Byte 0 shows as a blank, so two bytes lead to U+0020. The way back must choose 32, which the
  // first round of the loop below checks.
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  EXPECT_EQ(unicodeToCp437(U'A'), 'A');
  EXPECT_EQ(unicodeToCp437(U'\u00E9'), 130);
  EXPECT_EQ(unicodeToCp437(U'\u00FC'), 129);
  EXPECT_EQ(unicodeToCp437(U'\u00A0'), 255);
  // A character with no byte in the page gives an empty optional, so callers can tell it from byte
  // 0.
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\u263A'), std::nullopt) << "glyph of a control code";
  EXPECT_EQ(unicodeToCp437(U'\n'), std::nullopt);
  // Round trip over the printable bytes. The control codes, 0 to 31 and 127, are left out: as the
  // check on U+263A shows, the glyph of a control code need not lead back to its byte.
  for (int b = 32; b < 256; ++b) {
    if (b != 127) {
      EXPECT_EQ(unicodeToCp437(cp437ToUnicode(b)), b) << b;
    }
  }
}

TEST_F(FontsTest, ConsoleBoxCharactersJoinAcrossCells) {
  // A frame of 3 x 3 cells: corners, lines and a block in the middle.
  const unsigned char frame[3][3] = {{201, 205, 187}, {186, 219, 186}, {200, 205, 188}};
  Image img(24, 36, kPaper);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) fonts->drawConsoleGlyph(img, 8 * c, 12 * r, frame[r][c], kFg, kBg);
  EXPECT_EQ(countPixels(img, {0, 0, 24, 36}, kPaper), 0) << "every cell is painted";
  EXPECT_EQ(countPixels(img, {8, 12, 8, 12}, kFg), 96) << "the block fills its cell";
  // Following the outer line all round, and the inner line, every pixel is ink.
  auto lineIsInk = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (img.at(x, y) != kFg) return false;
    return true;
  };
  // Offsets of the double lines: within a cell they lie at x = 2 and 5 and at y = 4 and 7. On the
  // bottom and right sides outer and inner change places, so the outer frame runs from (2, 4) to
  // (21, 31) and the inner one from (5, 7) to (18, 28).
  const int top1 = 4, top2 = 7, left1 = 2, left2 = 5;
  const int bottom1 = 24 + 7, bottom2 = 24 + 4, right1 = 16 + 5, right2 = 16 + 2;
  EXPECT_TRUE(lineIsInk(left1, top1, right1, top1));
  EXPECT_TRUE(lineIsInk(left1, bottom1, right1, bottom1));
  EXPECT_TRUE(lineIsInk(left1, top1, left1, bottom1));
  EXPECT_TRUE(lineIsInk(right1, top1, right1, bottom1));
  EXPECT_TRUE(lineIsInk(left2, top2, right2, top2));
  EXPECT_TRUE(lineIsInk(left2, bottom2, right2, bottom2));
  // Row 12 is the first row of the middle cells, so this follows the inner line from its corner
  // across the cell edge.
  EXPECT_TRUE(lineIsInk(left2, top2, left2, 12));
  EXPECT_TRUE(lineIsInk(right2, top2, right2, 12));
  // Outside the frame's lines the corner cells stay background.
  EXPECT_EQ(img.at(0, 0), kBg);
  EXPECT_EQ(img.at(23, 0), kBg);
  EXPECT_EQ(img.at(0, 35), kBg);
  EXPECT_EQ(img.at(3, 12 + 6), kBg) << "between the two vertical lines";
}

TEST_F(FontsTest, ConsoleLettersStayInTheirCell) {
  Image img(40, 36, kPaper);
  // Letters with and without descenders, a thin bar, and bytes 130, 176 and 1: an accented letter,
  // a shade pattern and a control code that has a glyph. They are held as int so that a failure
  // prints the number.
  for (int ch : {int('A'), int('g'), int('W'), int('|'), 130, 176, 1}) {
    img.fill({0, 0, 40, 36}, kPaper);
    fonts->drawConsoleGlyph(img, 16, 12, static_cast<unsigned char>(ch), kFg, kBg);
    // The cell sits in the middle of the image with a margin on every side. One glyph may change
    // its own 8 * 12 = 96 pixels only, which leaves 1,440 - 96 = 1,344 of paper.
    EXPECT_EQ(countPixels(img, {0, 0, 40, 36}, kPaper), 40 * 36 - 96) << ch;
    EXPECT_GT(96 - countPixels(img, {16, 12, 8, 12}, kBg), 3) << ch << " has ink";
  }
  img.fill({0, 0, 40, 36}, kPaper);
  fonts->drawConsoleGlyph(img, 0, 0, ' ', kFg, kBg);
  EXPECT_EQ(countPixels(img, {0, 0, 8, 12}, kBg), 96);
  fonts->drawConsoleGlyph(img, 36, 30, 'X', kFg, kBg);  // partly outside: clipped
  fonts->drawConsoleGlyph(img, -4, -100, 'X', kFg, kBg);
}

TEST(FontsSetUp, MissingFacesAreNamedInOneLine) {
  // A fontconfig configuration without any font folder leaves no face to find.
  auto dir = std::filesystem::temp_directory_path() / "ventrask-fonts-test";
  std::filesystem::create_directories(dir);
  auto conf = dir / "fonts.conf";
  // The stream is a temporary, closed at the end of this statement, so the file is completely
  // written before the catalogue is loaded from it.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir.string()
                      << "</cachedir></fontconfig>\n";
  std::string error;
  auto catalogue = FontCatalogue::load(conf.string(), error);
  // The null catalogue is handed on with the same error string. The message is read only after
  // both calls, so it must still name the face then.
  auto fonts = Fonts::create(catalogue, error);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(catalogue, nullptr);
  EXPECT_EQ(fonts, nullptr);
  EXPECT_NE(error.find("\"arial\""), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The catalogue's face files stay mapped while any Fonts made over it is alive, even when
// nothing else holds the catalogue: faces opened later read its bytes.
TEST(FontsSetUp, AFontsKeepsItsCatalogueAlive) {
  std::string error;
  auto catalogue = FontCatalogue::load("", error);
  ASSERT_NE(catalogue, nullptr) << error;
  // The move gives up this test's only reference, so from here on the face files stay mapped only
  // if the `Fonts` holds the catalogue.
  auto fonts = Fonts::create(std::move(catalogue), error);
  ASSERT_NE(fonts, nullptr) << error;
  Image img(200, 40, kPaper);
  fonts->drawText(img, 0, 0, {"calibri", 20, kBold | kItalic}, "Glu-D1", kFg, kBg);
  EXPECT_GT(countPixels(img, {0, 0, 200, 40}, kFg), 10);
}

// Sessions in threads of their own each make their own Fonts at once, as the server's do: the
// process loads its fontconfig configuration at most once for all of them, and every session
// draws what a lone session draws.
TEST(FontsSetUp, SessionsInManyThreadsShareOneConfiguration) {
  // One scene for every session: a byte beyond ASCII, an unknown face, and console glyphs at the
  // default and two larger sizes. The last two glyphs overlap, so the order of the calls is part
  // of the expected picture.
  auto draw = [](Fonts& f) {
    Image img(140, 40, kPaper);
    f.drawText(img, 2, 2, {"arial", 12, kBold}, "Glu-A1 \xE9", kFg, kBg);
    f.drawText(img, 2, 20, {"No Such Face", 9, 0}, "Glu-B3", kFg, kBg);
    f.drawConsoleGlyph(img, 100, 0, 'g', kFg, kBg);
    f.drawConsoleGlyph(img, 110, 0, 16, 24, 201, kFg, kBg);
    f.drawConsoleGlyph(img, 120, 0, 12, 18, 'M', kFg, kBg);
    return img;
  };
  // The counter belongs to the whole process and earlier tests may have raised it, so only the
  // difference counts: 0 if the configuration was already loaded, otherwise 1.
  const int before = FontCatalogue::configurationsLoaded();
  constexpr int kThreads = 8, kSessionsEach = 4;
  // Sized before the threads start and not resized later. Each thread writes only its own slots,
  // for example t = 2, k = 3 writes slot 11, so no lock is needed.
  std::vector<Image> drawn(kThreads * kSessionsEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kSessionsEach; ++k) {
        std::string error;
        // A failed creation leaves the slot's default image in place. It is reported by the width
        // check after the join, in the main thread.
        if (auto f = Fonts::create(error)) drawn[t * kSessionsEach + k] = draw(*f);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_LE(FontCatalogue::configurationsLoaded() - before, 1);

  std::string error;
  auto lone = Fonts::create(error);
  ASSERT_TRUE(lone) << error;
  const Image expected = draw(*lone);
  for (const Image& img : drawn) {
    // Must come before the pixel comparison, which reads 140 * 40 pixels from the image without
    // looking at its size.
    ASSERT_EQ(img.width(), expected.width()) << "a session could not make its Fonts";
    EXPECT_TRUE(std::equal(img.data(), img.data() + 140 * 40, expected.data()));
  }
  EXPECT_LE(FontCatalogue::configurationsLoaded() - before, 1);
}

}  // namespace
}  // namespace ventrask
