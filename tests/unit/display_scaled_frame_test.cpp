// Frames composed at scales other than 1: their size, where texts land, how clicks map back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "display/display.h"
#include "display/renderer.h"
#include "unit/fonts_fixture.h"

namespace ventrask {
namespace {

constexpr double kScales[] = {0.75, 1.5, 2.0};

class ScaledFrameTest : public test::FontsFixture {
 protected:
  void SetUp() override {
    display = std::make_unique<Display>(*fonts);
    display->console.setColours(0, 15);
    display->console.clear();
  }

  // The box of the pixels inside r (frame pixels) that differ from bg: x0, y0, x1, y1 with the
  // far edges exclusive; all -1 when there are none.
  static std::array<int, 4> ink(const Image& f, Rect r, Rgb bg) {
    std::array<int, 4> b{-1, -1, -1, -1};
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        if (f.at(x, y) == bg) continue;
        if (b[0] < 0) b = {x, y, x + 1, y + 1};
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
      }
    return b;
  }

  static Rect scaled(Rect r, double s) { return scaledRect(r, s); }

  std::unique_ptr<Display> display;
};

TEST_F(ScaledFrameTest, FrameSizeIsTheScaledFrame) {
  Renderer r(*fonts);
  for (double s : kScales) {
    const Image& f = r.compose(*display, s);
    EXPECT_EQ(f.width(), int(std::floor(1600 * s + 0.5))) << s;
    EXPECT_EQ(f.height(), int(std::floor(814 * s + 0.5))) << s;
  }
  // Scale 1 is the frame of the plain composition, and scales are held to a bounded range.
  EXPECT_EQ(&r.compose(*display, 1.0), &r.compose(*display));
  EXPECT_EQ(r.compose(*display, 100.0).width(), int(1600 * kMaxFrameScale));
  EXPECT_EQ(r.compose(*display, 0.0).width(), 1600);
  EXPECT_EQ(r.compose(*display, std::nan("")).width(), 1600);
}

// Texts of a panel and of the console: their glyph boxes (the pixels their ink touches) at
// scale s lie within one scale-1 pixel (s pixels, and at least one) of s times their boxes at
// scale 1. Each box edge is itself whole pixels at either scale, and glyphs are hinted for
// their own size, so a tighter bound would test the rounding rather than the placement.
TEST_F(ScaledFrameTest, TextsLandAtTheScaledPlace) {
  display->console.setColours(0, 15);
  display->console.printAt(12, 30, "Allele search");
  const int panel = display->openPanel("Sources", 400, 300, 500, 200);
  display->setTarget(panel);
  display->setTextColour(kBlack);
  display->setBackColour(kFaceGrey);
  display->setFont("arial", 10, 0);
  display->printAt(20, 15, "Glu-A1 subunit 2*");
  display->setFont("calibri", 16, kBold);
  display->printAt(40, 80, "Lines by country");
  display->box(300, 120, 360, 170, kBlue, kRed);
  const Panel& p = *display->panel(panel);
  // Frame areas holding one text each (scale-1 pixels).
  const Rect texts[] = {
      {kCellWidth * 29, kGridTop + kCellHeight * 11, kCellWidth * 14, kCellHeight},  // console
      {p.clientLeft() + 10, p.clientTop() + 5, 300, 40},
      {p.clientLeft() + 30, p.clientTop() + 60, 300, 50},
      {p.clientLeft() + 290, p.clientTop() + 110, 80, 70},  // the box
  };
  const Rgb backgrounds[] = {kWhite, kFaceGrey, kFaceGrey, kFaceGrey};
  Renderer one(*fonts);
  const Image& f1 = one.compose(*display);
  for (double s : kScales) {
    Renderer r(*fonts);
    const Image& fs = r.compose(*display, s);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      auto b1 = ink(f1, texts[i], backgrounds[i]);
      auto bs = ink(fs, scaled(texts[i], s), backgrounds[i]);
      ASSERT_GE(b1[0], 0) << i;
      ASSERT_GE(bs[0], 0) << i << " at " << s;
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(bs[k], b1[k] * s, std::max(1.0, s) + 1e-9) << "text " << i << " edge " << k << " at " << s;
    }
    // The title bar and the border are drawn at the scale too.
    EXPECT_EQ(fs.at(scaledEdge(400, s), scaledEdge(400, s)), kBlack) << s;
    EXPECT_EQ(fs.at(scaledEdge(600, s), scaledEdge(301, s)), (Rgb{0, 0, 128})) << s;
  }
}

// Every pixel of a cell at scale s maps back to that cell, and a panel's pixels to the panel.
TEST_F(ScaledFrameTest, ClicksLandOnTheRightCell) {
  for (double s : kScales) {
    for (int col : {1, 2, 57, 199, 200})
      for (int row : {1, 2, 33, 66}) {
        const int x0 = scaledEdge(kCellWidth * (col - 1), s), x1 = scaledEdge(kCellWidth * col, s);
        const int y0 = scaledEdge(kGridTop + kCellHeight * (row - 1), s);
        const int y1 = scaledEdge(kGridTop + kCellHeight * row, s);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            ASSERT_EQ(cellAtScaled(x, y, s), (CellPoint{col, row}))
                << x << "," << y << " at " << s;
      }
    // The band above the grid is no row.
    EXPECT_EQ(cellAtScaled(5, scaledEdge(kGridTop, s) - 1, s).row, 0) << s;
  }
}

// Drawn afresh at a scale after changes, the frame equals a fresh renderer's.
TEST_F(ScaledFrameTest, ComposingAgainFollowsChanges) {
  Renderer kept(*fonts);
  kept.compose(*display, 1.5);
  display->console.printAt(3, 3, "Changed");
  const int panel = display->openPanel("", 100, 100, 80, 40);
  display->setTarget(panel);
  display->printAt(2, 2, "x");
  kept.compose(*display, 2.0);
  const Image& again = kept.compose(*display, 1.5);
  Renderer fresh(*fonts);
  const Image& expected = fresh.compose(*display, 1.5);
  ASSERT_EQ(again.width(), expected.width());
  EXPECT_TRUE(std::equal(again.data(), again.data() + std::size_t(again.width()) * again.height(),
                         expected.data()));
}

}  // namespace
}  // namespace ventrask
