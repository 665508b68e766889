#include <gtest/gtest.h>

#include <memory>

#include "display/display.h"

namespace ventrask {
namespace {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    fonts = Fonts::create(error);
    ASSERT_TRUE(fonts) << error;
    display = std::make_unique<Display>(*fonts);
  }
  int openTarget(int w = 300, int h = 200, std::string_view caption = "") {
    const int h1 = display->openPanel(caption, 10, 20, w, h);
    display->setTarget(h1);
    return h1;
  }
  const Panel& target() { return *display->panel(display->target()); }

  std::unique_ptr<Fonts> fonts;
  std::unique_ptr<Display> display;
};

TEST_F(PanelTest, NewPanelStartsInTheInitialState) {
  const int h = display->openPanel("", 10, 20, 50, 40);
  EXPECT_EQ(display->target(), 0);  // opening does not change the target
  const Panel& p = *display->panel(h);
  EXPECT_EQ(p.font, (FontSpec{"MS Sans Serif", 8, 0}));
  EXPECT_EQ(p.textColour, kBlack);
  EXPECT_EQ(p.backColour, kFaceGrey);
  EXPECT_EQ(p.posX, 0);
  EXPECT_EQ(p.posY, 0);
  EXPECT_EQ(p.image().at(0, 0), kFaceGrey);
  EXPECT_EQ(p.image().at(49, 39), kFaceGrey);
}

TEST_F(PanelTest, EndLineReturnsToXZeroOneLineDown) {
  openTarget();
  display->setFont("arial", 10, kBold);
  display->setPosition(100, 50);
  display->print("first");
  EXPECT_GT(target().posX, 100);
  EXPECT_EQ(target().posY, 50);
  display->endLine();
  const int line10 = fonts->metrics({"arial", 10, kBold}).lineHeight;
  EXPECT_EQ(target().posX, 0);
  EXPECT_EQ(target().posY, 50 + line10);
  display->setFont("arial", 26, kBold);
  display->endLine();
  EXPECT_EQ(target().posY, 50 + line10 + fonts->metrics({"arial", 26, kBold}).lineHeight);
  ASSERT_EQ(target().ops().size(), 1u);
  EXPECT_EQ(target().ops()[0].x, 100);
}

TEST_F(PanelTest, PrintPaintsTheBackgroundAndAdvancesByTheWidth) {
  openTarget();
  display->setFont("calibri", 14, kBold);
  display->setBackColour(kRed);
  display->setPosition(5, 5);
  display->print("ab");
  const int w = fonts->textWidth({"calibri", 14, kBold}, "ab");
  EXPECT_EQ(target().posX, 5 + w);
  EXPECT_EQ(target().image().at(5, 5), kRed);  // the cell's top-left, above the glyph
  display->print("");
  EXPECT_EQ(target().ops().size(), 1u);  // an empty text draws nothing
}

TEST_F(PanelTest, BoxSwapsReversedCornersAndFillNoneKeepsTheInside) {
  openTarget(600, 500);
  display->box(0, 0, 600, 500, kWhite, kWhite);
  display->box(510, 480, 0, 0, kBlack, kRed);
  const Image reversed = target().image();
  display->box(0, 0, 600, 500, kWhite, kWhite);
  display->box(0, 0, 510, 480, kBlack, kRed);
  const Image straight = target().image();
  for (int y = 0; y < 500; y += 7)
    for (int x = 0; x < 600; x += 7) ASSERT_EQ(reversed.at(x, y), straight.at(x, y));
  EXPECT_EQ(straight.at(0, 0), kBlack);
  EXPECT_EQ(straight.at(509, 479), kBlack);
  EXPECT_EQ(straight.at(510, 480), kWhite);  // right and bottom edges lie outside
  EXPECT_EQ(straight.at(100, 100), kRed);

  display->box(50, 50, 150, 150, kBlue, std::nullopt);
  EXPECT_EQ(target().image().at(100, 100), kRed);
  EXPECT_EQ(target().image().at(50, 100), kBlue);
}

TEST_F(PanelTest, SolidBoxHidesTheOpsItCovers) {
  openTarget(200, 100);
  display->setPosition(10, 10);
  display->print("gone");
  display->box(0, 0, 200, 100, kWhite, kWhite);
  display->setPosition(10, 10);
  display->print("kept");
  display->box(150, 0, 200, 100, kBlack, std::nullopt);  // a bare frame hides nothing
  const auto& ops = target().ops();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, PanelOp::Kind::Box);
  EXPECT_EQ(ops[1].text, "kept");
}

TEST_F(PanelTest, NoTargetDoesNothingAndHandlesAreNotReused) {
  const int a = openTarget();
  display->closeTarget();
  EXPECT_EQ(display->target(), 0);
  display->print("nowhere");
  display->closeTarget();
  display->setTarget(a);  // a closed panel's handle names nothing
  EXPECT_EQ(display->target(), 0);
  const int b = display->openPanel("", 0, 0, 10, 10);
  EXPECT_NE(a, b);
  EXPECT_TRUE(display->panels().size() == 1);
}

TEST_F(PanelTest, ClicksOnBorderAndTitleBarAreOnThePanel) {
  display->openPanel("Source", 110, 400, 990, 120);
  EXPECT_TRUE(display->coversPixel(110, 400));  // title bar
  EXPECT_TRUE(display->coversPixel(110 + 991, 400 + kTitleBarHeight + 121));
  EXPECT_FALSE(display->coversPixel(109, 450));
  EXPECT_FALSE(display->coversPixel(110 + 992, 450));
}

TEST_F(PanelTest, ClearingTheConsoleLeavesPanelsAlone) {
  openTarget();
  display->setPosition(1, 1);
  display->print("x");
  display->console.clear();
  EXPECT_EQ(display->panels().size(), 1u);
  EXPECT_EQ(target().ops().size(), 1u);
}

}  // namespace
}  // namespace ventrask
