/*
 * Composes console and panels into one frame and compares its pixels with positions worked out by
 * hand, with glyphs drawn singly, or with the frame of a new renderer. A `Renderer` is kept across
 * several compose calls, so many tests are about what it carries from one frame to the next: the
 * patched picture and the damage list must agree with the changes made to `Display` in between.
 * Random runs use set seeds and name seed, scale and step on failure, so that a failing step can
 * be found again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "display/console_controls.h"
#include "display/display.h"
#include "display/renderer.h"
#include "unit/fonts_fixture.h"

namespace ventrask {
namespace {

// The same colour as entry 1 of the console palette, which the button test passes as its colour.
constexpr Rgb kNavy{0, 0, 0x80};

class RendererTest : public test::FontsFixture {
 protected:
  // Colours are set before the clear, so the cleared cells are white. The random tests also call
  // this themselves, to begin each run with a new display.
  void SetUp() override {
    display = std::make_unique<Display>(*fonts);
    display->console.setColours(0, 15);
    display->console.clear();
  }
  // The frame a fresh renderer makes: the reference for the patched frames.
  Image fresh(double scale = 1.0) {
    Renderer r(*fonts);
    return r.compose(*display, scale);
  }
  static bool same(const Image& a, const Image& b) {
    // Sizes are compared first, so the loops never ask the second image for a pixel it lacks.
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
  }

  std::unique_ptr<Display> display;
};

TEST_F(RendererTest, WhiteConsoleUnderAWhiteBand) {
  Renderer r(*fonts);
  const Image& f = r.compose(*display);
  // 200 columns of 8 pixels make 1,600; a band of 22 pixels and 66 rows of 12 make 22 + 792 = 814.
  ASSERT_EQ(f.width(), 1600);
  ASSERT_EQ(f.height(), 814);
  // Steps of 7 and 5 share no factor with the cell size of 12 by 8, so the samples fall on
  // differing places within the cells.
  for (int y = 0; y < 814; y += 7)
    for (int x = 0; x < 1600; x += 5) ASSERT_EQ(f.at(x, y), kWhite) << x << "," << y;
}

TEST_F(RendererTest, CellsUseTheConsolePalette) {
  const Rgb palette[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                           {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                           {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                           {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  for (int c = 0; c < 16; ++c) {
    display->console.setColours(c, 15);
    display->console.locate(3, 1 + c);
    display->console.print("\xdb");  // a block in the foreground
    display->console.setColours(0, c);
    // Columns 185 to 200 of row 66 put the sixteen background colours in the bottom right corner
    // of the frame.
    display->console.locate(66, 185 + c);
    display->console.print(" ");  // a blank in the background
  }
  Renderer r(*fonts);
  const Image& f = r.compose(*display);
  for (int c = 0; c < 16; ++c) {
    // Row 3 starts at y = 22 + 2 * 12 = 46 and column 1 + c at x = 8 * c. One sample lies inside
    // the block and the next at its first pixel.
    EXPECT_EQ(f.at(8 * c + 3, 22 + 24 + 5), palette[c]) << c;
    EXPECT_EQ(f.at(8 * c, 22 + 24), palette[c]) << c;
    EXPECT_EQ(f.at(8 * (184 + c) + 7, 813), palette[c]) << c << ": row 66 is the last shown";
  }
}

TEST_F(RendererTest, MenuMarkerCellsLieWhereTheGeometrySays) {
  filledButton(display->console, 1, 11, 48, 1, 2);
  Renderer r(*fonts);
  const Image& f = r.compose(*display);
  // Blocks at columns 50 and 51 of row 12: pixels x 392..407, y 154..165.
  for (int y = 154; y <= 165; ++y)
    for (int x = 392; x <= 407; ++x) ASSERT_EQ(f.at(x, y), kNavy) << x << "," << y;
  // The frame's left line in column 49 (x 384..391), the margin in column 48 is white.
  int ink = 0;
  for (int x = 384; x < 392; ++x) ink += f.at(x, 160) == kNavy;
  EXPECT_EQ(ink, 2) << "double vertical line";
  // Rows 142 to 177 are the three console rows of the button, 11 to 13, and x = 380 is inside
  // column 48.
  for (int y = 142; y < 178; ++y) EXPECT_EQ(f.at(380, y), kWhite);
}

TEST_F(RendererTest, PanelsHaveABorderAndShowTheirImage) {
  int plain = display->openPanel("", 430, 137, 510, 480);
  display->setTarget(plain);
  display->box(10, 10, 20, 20, kRed, kRed);
  int titled = display->openPanel("Sources", 100, 600, 200, 100);
  Renderer r(*fonts);
  const Image& f = r.compose(*display);
  // Border at the outer rectangle, client from (x + 1, y + 1).
  EXPECT_EQ(f.at(430, 137), kBlack);
  // The far corner is the client size plus one from the near one, as the border adds a pixel on
  // each side: 430 + 511 = 941. Hence 429 and 942 below are the first console pixels beside the
  // panel.
  EXPECT_EQ(f.at(430 + 511, 137 + 481), kBlack);
  EXPECT_EQ(f.at(700, 137), kBlack);
  EXPECT_EQ(f.at(430, 400), kBlack);
  EXPECT_EQ(f.at(431, 138), kFaceGrey);
  EXPECT_EQ(f.at(431 + 509, 138 + 479), kFaceGrey);
  EXPECT_EQ(f.at(431 + 10, 138 + 10), kRed);
  EXPECT_EQ(f.at(431 + 19, 138 + 19), kRed);
  EXPECT_EQ(f.at(431 + 20, 138 + 20), kFaceGrey);
  EXPECT_EQ(f.at(429, 300), kWhite);
  EXPECT_EQ(f.at(942, 300), kWhite);
  // A caption puts a title bar with its text between the border and the client area.
  const Panel& p = *display->panel(titled);
  EXPECT_EQ(p.clientTop(), 600 + 1 + kTitleBarHeight);
  // Sampled well to the right of the short caption, so that it gives the bar's own colour. The
  // count below then takes any other colour in the first 60 pixels as writing.
  Rgb bar = f.at(101 + 150, 601);
  EXPECT_NE(bar, kFaceGrey);
  EXPECT_NE(bar, kWhite);
  int text = 0;
  for (int y = 601; y < 601 + kTitleBarHeight; ++y)
    for (int x = 101; x < 101 + 60; ++x) text += !(f.at(x, y) == bar);
  EXPECT_GT(text, 10) << "the caption is written";
  EXPECT_EQ(f.at(101, p.clientTop()), kFaceGrey);
  EXPECT_EQ(f.at(100, 600 + 100 + 2 + kTitleBarHeight - 1), kBlack);
}

TEST_F(RendererTest, NewerPanelsLieOnTop) {
  int a = display->openPanel("", 100, 100, 200, 200);
  display->setTarget(a);
  display->box(0, 0, 200, 200, kRed, kRed);
  int b = display->openPanel("", 150, 150, 200, 200);
  display->setTarget(b);
  display->box(0, 0, 200, 200, kBlue, kBlue);
  Renderer r(*fonts);
  const Image& f = r.compose(*display);
  EXPECT_EQ(f.at(120, 120), kRed);
  // The point (200, 200) lies in both panels, (120, 120) only in the older one.
  EXPECT_EQ(f.at(200, 200), kBlue);
  // Drawing on the lower panel does not show through the upper one.
  display->setTarget(a);
  display->box(0, 0, 200, 200, kWhite, kWhite);
  const Image& g = r.compose(*display);
  EXPECT_EQ(g.at(120, 120), kWhite);
  EXPECT_EQ(g.at(200, 200), kBlue);
}

TEST_F(RendererTest, PatchedFramesEqualFreshOnes) {
  // Random console writes, panel openings, drawings and closings; after each step the frame
  // the renderer patched equals the one a fresh renderer composes, at scale 1 and others.
  const struct {
    unsigned seed;
    double scale;
    int steps;
  } runs[] = {{7, 1.0, 100}, {8, 1.0, 100}, {9, 1.0, 100}, {7, 1.5, 40}, {8, 2.0, 40}, {9, 0.75, 40}};
  for (const auto& [seed, scale, steps] : runs) {
    SetUp();
    // Values are drawn from one generator in sequence, so adding or removing a pick changes all
    // later steps of the run.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Renderer r(*fonts);
    std::vector<int> open;
    for (int step = 0; step < steps; ++step) {
      switch (pick(0, 6)) {
        case 0:
        case 1:
          display->console.setColours(pick(0, 15), pick(0, 15));
          // Rows go up to 70 although the frame shows 66, so some writes fall below the visible
          // part and must not disturb it.
          display->console.locate(pick(1, 70), pick(1, 200));
          display->console.print(std::string(pick(1, 30), char(pick(32, 255))));
          break;
        case 2:
          filledButton(display->console, pick(0, 15), pick(1, 64), pick(1, 190), 1, 2);
          break;
        case 3: {
          // Positions and sizes are chosen so that panels can stick out of the frame on any side
          // as well as overlap each other.
          int h = display->openPanel(pick(0, 1) ? "" : "Caption", pick(-50, 1500), pick(-50, 750),
                                     pick(1, 500), pick(1, 300));
          open.push_back(h);
          break;
        }
        case 4:
          if (!open.empty()) {
            display->setTarget(open[pick(0, int(open.size()) - 1)]);
            display->setFont(pick(0, 1) ? "arial" : "calibri", pick(8, 20), pick(0, 15));
            display->setPosition(pick(0, 200), pick(0, 200));
            display->setBackColour(kWhite);
            display->print("Glu-A1 a b");
            // The corners are random and independent, so they often come reversed or reach beyond
            // the panel.
            display->box(pick(0, 100), pick(0, 100), pick(0, 300), pick(0, 300), kBlack,
                         pick(0, 1) ? std::optional<Rgb>(kRed) : std::nullopt);
          }
          break;
        case 5:
          if (!open.empty()) {
            int i = pick(0, int(open.size()) - 1);
            // Closing works on the target only, so the panel is selected first. Its handle then
            // leaves the list, which keeps every later pick on an open panel.
            display->setTarget(open[i]);
            display->closeTarget();
            open.erase(open.begin() + i);
          }
          break;
        case 6:
          if (pick(0, 5) == 0) display->console.clear();
          break;
      }
      // About one step in three goes uncomposed, so the next patch must cover the changes of
      // several steps together.
      if (pick(0, 2) == 0) continue;  // several changes between frames, too
      const Image& patched = r.compose(*display, scale);
      ASSERT_TRUE(same(patched, fresh(scale)))
          << "seed " << seed << ", scale " << scale << ", step " << step;
    }
  }
}

TEST_F(RendererTest, EveryChangedPixelLiesInTheDamage) {
  // Random console writes, panels opened, drawn in (the same texts again too), restacked by
  // closing and closed; after each compose every pixel that differs from the frame before
  // lies inside a rectangle of the damage, at scale 1 (with close damage or not) and others.
  const struct {
    unsigned seed;
    double scale;
    bool close;
    int steps;
  } runs[] = {{3, 1.0, true, 80}, {4, 1.0, false, 40}, {5, 1.5, true, 40}, {6, 2.0, true, 40},
              {7, 0.75, true, 30}};
  for (const auto& [seed, scale, close, steps] : runs) {
    SetUp();
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Renderer r(*fonts);
    // Both settings are run; the rule tested holds for either, however tight the rectangles are.
    r.findCloseDamage(close);
    Image before = r.compose(*display, scale);
    // The first frame has no predecessor, so its damage must be the whole frame as a single
    // rectangle.
    ASSERT_EQ(r.damage(), (std::vector<Rect>{{0, 0, before.width(), before.height()}}));
    std::vector<int> open;
    for (int step = 0; step < steps; ++step) {
      switch (pick(0, 5)) {
        case 0:
          display->console.setColours(pick(0, 15), pick(0, 15));
          display->console.locate(pick(1, 70), pick(1, 200));
          display->console.print(std::string(pick(1, 30), char(pick(32, 255))));
          break;
        case 1:
          open.push_back(display->openPanel(pick(0, 1) ? "" : "Caption", pick(-50, 1500),
                                            pick(-50, 750), pick(1, 500), pick(1, 300)));
          break;
        case 2:
        case 3:
          if (!open.empty()) {
            // A page of a list: a box, then texts in rows, some as they were.
            display->setTarget(open[pick(0, int(open.size()) - 1)]);
            // The white box wipes the page from its top left corner before the texts return at the
            // same places, so many pixels end up as they were.
            display->box(0, 0, pick(50, 400), pick(50, 300), kBlack, kWhite);
            display->setFont(pick(0, 1) ? "arial" : "calibri", pick(8, 14), pick(0, 3));
            display->setBackColour(kWhite);
            for (int row = 0; row < 6; ++row) {
              display->setPosition(4, 4 + 20 * row);
              display->print(pick(0, 1) ? "Glu-A1 a" : "BEZOSTAJA " + std::to_string(pick(1, 9)));
            }
          }
          break;
        case 4:
          if (!open.empty()) {
            const int i = pick(0, int(open.size()) - 1);
            display->setTarget(open[i]);
            display->closeTarget();
            open.erase(open.begin() + i);
          }
          break;
        case 5:
          break;  // nothing changed: no damage
      }
      const Image& now = r.compose(*display, scale);
      const std::vector<Rect>& damage = r.damage();
      ASSERT_EQ(now.width(), before.width());
      for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
          if (!(now.at(x, y) == before.at(x, y))) {
            ASSERT_TRUE(std::any_of(damage.begin(), damage.end(),
                                    [&](const Rect& d) { return d.contains(x, y); }))
                << "seed " << seed << ", scale " << scale << ", step " << step << ": pixel " << x
                << "," << y << " changed outside the damage";
          }
      // Copied, so the old frame is still there for comparison after the next compose.
      before = now;
    }
  }
}

TEST_F(RendererTest, CellsMatchTheGlyphsDrawnOneByOne) {
  // Every character in changing colour pairs, runs of blanks in several backgrounds, and
  // panels at positions off the cell grid: outside the panels each pixel is the one the
  // glyph drawing gives for its cell, inside them the panel's own.
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int row = 1; row <= 66; ++row) {
    display->console.locate(row, 1);
    for (int col = 1; col <= 200; ++col) {
      // In the first half of every 40 columns the background changes only when col / 7 does, which
      // gives runs of up to seven cells: in row 3, columns 7 to 13 all get colour 4. The other
      // columns pick at random.
      display->console.setColours(pick(0, 15), col % 40 < 20 ? (row + col / 7) % 16 : pick(0, 15));
      // Every third row is blanks; the others step through the byte values, beginning with (200 +
      // 1) % 256 = 201 in row 1.
      const int ch = row % 3 == 0 ? ' ' : (row * 200 + col) % 256;
      display->console.print(std::string(1, char(ch)));
    }
  }
  const int a = display->openPanel("", 13, 61, 300, 203);
  const int b = display->openPanel("Caption", 1203, 405, 377, 150);
  display->setTarget(b);
  display->box(0, 0, 50, 50, kRed, kRed);
  // Starts white, which also gives the expected colour of the 22-pixel band above the first
  // console row.
  Image reference(1600, 814, kWhite);
  const Rgb palette[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                           {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                           {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                           {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  for (int row = 1; row <= 66; ++row)
    for (int col = 1; col <= 200; ++col) {
      ConsoleCell c = display->console.cell(row, col);
      fonts->drawConsoleGlyph(reference, 8 * (col - 1), 22 + 12 * (row - 1), c.ch,
                              palette[c.fg & 15], palette[c.bg & 15]);
    }
  Renderer r(*fonts);
  for (int pass = 0; pass < 2; ++pass) {  // fresh, then patched after a console change
    const Image& f = r.compose(*display);
    for (int y = 0; y < 814; ++y)
      for (int x = 0; x < 1600; ++x) {
        bool onPanel = false;
        for (int h : {a, b}) {
          // The two panels do not overlap, as one ends before x = 320 and the other starts at
          // 1203, so their stacking order does not matter here.
          const Panel& p = *display->panel(h);
          if (!p.outerRect().contains(x, y)) continue;
          onPanel = true;
          const int cx = x - p.clientLeft(), cy = y - p.clientTop();
          // Border and title bar belong to the panel but not to its image, so they are skipped.
          if (cx >= 0 && cy >= 0 && cx < p.width() && cy < p.height()) {
            ASSERT_EQ(f.at(x, y), p.image().at(cx, cy)) << x << "," << y;
          }
        }
        if (!onPanel) {
          ASSERT_EQ(f.at(x, y), reference.at(x, y)) << x << "," << y;
        }
      }
    // The new row 7 covers y = 94 to 105 and passes under the first panel. In the second pass the
    // cells beside the panel must show the change while the panel keeps its own pixels. The
    // reference is updated in the same way.
    display->console.setColours(14, 1);
    display->console.locate(7, 1);
    display->console.print(std::string(200, 'W'));
    for (int col = 1; col <= 200; ++col)
      fonts->drawConsoleGlyph(reference, 8 * (col - 1), 22 + 12 * 6, 'W', palette[14], palette[1]);
  }
}

TEST_F(RendererTest, RowsBeyondASmallerConsoleAreWhite) {
  display->console.setSize(10, 20);
  display->console.setColours(0, 4);
  // The clear comes after the new size and colours, so all 10 by 20 cells take background 4, a
  // dark red.
  display->console.clear();
  Renderer r(*fonts);
  const Image& f = r.compose(*display);
  EXPECT_EQ(f.at(5, 22 + 5), (Rgb{128, 0, 0}));
  // The first column past the 20th, and below it the first row past the 10th, at y = 22 + 120 + 3
  // = 145: both show white, not the console's red.
  EXPECT_EQ(f.at(8 * 20 + 3, 22 + 5), kWhite);
  EXPECT_EQ(f.at(5, 22 + 12 * 10 + 3), kWhite);
}

}  // namespace
}  // namespace ventrask
