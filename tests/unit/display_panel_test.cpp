/*
 * Drives `Display` through its panel calls and inspects the target panel's drawing state, its
 * image and its log of operations. A panel is opened, made the target by its handle, and then
 * receives prints and boxes until it is closed. Several tests look at how the log stays short: an
 * operation is dropped once a later one paints over all of it. The others cover positions,
 * handles, the pixels a panel occupies and its independence from the console.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "unit/fonts_fixture.h"

namespace ventrask {
namespace {

class PanelTest : public test::FontsFixture {
 protected:
  void SetUp() override { display = std::make_unique<Display>(*fonts); }
  // Opening a panel does not select it, so the helper also sets the target. It returns the handle
  // for tests that need to name the panel again.
  int openTarget(int w = 300, int h = 200, std::string_view caption = "") {
    const int h1 = display->openPanel(caption, 10, 20, w, h);
    display->setTarget(h1);
    return h1;
  }
  // Looks the panel up anew at each call. It needs an open target, so it must not be used after
  // closeTarget.
  const Panel& target() { return *display->panel(display->target()); }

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
  // The step down is the line height of the font set at the moment of endLine. The second endLine
  // follows a change to 26 points with nothing printed, and still moves by the larger height.
  const int line10 = fonts->metrics({"arial", 10, kBold}).lineHeight;
  EXPECT_EQ(target().posX, 0);
  EXPECT_EQ(target().posY, 50 + line10);
  display->setFont("arial", 26, kBold);
  display->endLine();
  EXPECT_EQ(target().posY, 50 + line10 + fonts->metrics({"arial", 26, kBold}).lineHeight);
  // Ending a line only moves the position; the one print is the only entry in the log.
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
  // A copy, because the next boxes paint over the panel's image before the two results are
  // compared.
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
  // Four operations were made and three remain: the solid box removed the text \"gone\" below it.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, PanelOp::Kind::Box);
  EXPECT_EQ(ops[1].text, "kept");
}

// A text paints its background behind every glyph cell, so a later text that covers an
// earlier operation entirely hides it as a solid box does; a partial cover hides nothing.
TEST_F(PanelTest, TextHidesTheOpsItCoversWhole) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> prints;  // x, text, at y = 10
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"a field redrawn longer keeps the last text", {{10, "A"}, {10, "AB"}, {10, "ABC"}}, {"ABC"}},
      {"the same text again keeps one", {{10, "same"}, {10, "same"}}, {"same"}},
      {"a shorter text over a longer one removes nothing",
       {{10, "long"}, {10, "l"}},
       {"long", "l"}},
      {"a text beside another removes nothing", {{10, "left"}, {120, "right"}}, {"left", "right"}},
      {"a text wholly outside is hidden by the next", {{400, "away"}, {10, "here"}}, {"here"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a panel of its own, closed at the end of the round, so its log starts empty.
    openTarget(200, 100);
    display->setFont("calibri", 14, kBold);
    for (const auto& [x, text] : c.prints) {
      display->setPosition(x, 10);
      display->print(text);
    }
    std::vector<std::string> kept;
    for (const PanelOp& op : target().ops()) kept.push_back(op.text);
    EXPECT_EQ(kept, c.kept);
    display->closeTarget();
  }
}

TEST_F(PanelTest, ABoxUnderATextThatCoversItIsHidden) {
  openTarget(200, 100);
  // A frame without fill hides nothing itself but can be hidden: its area from 10 to 20 lies
  // within the large text's cells, which begin at (5, 5).
  display->box(10, 10, 20, 20, kBlack, std::nullopt);
  display->setFont("arial", 26, kBold);
  display->setPosition(5, 5);
  display->print("WWWW");
  ASSERT_EQ(target().ops().size(), 1u);
  EXPECT_EQ(target().ops()[0].kind, PanelOp::Kind::Text);
}

// Typing redraws the whole field at every key: the log keeps one text, however long.
TEST_F(PanelTest, ALongTypedFieldKeepsOneOp) {
  openTarget(700, 100);
  display->setFont("calibri", 14, kBold);
  std::string typed;
  for (int i = 0; i < 3000; ++i) {
    // Every text starts at the same point and is one letter longer than the last, so it covers it.
    // Once the text reaches the panel's right edge the clipped areas are equal, and equal areas
    // must count as covered too.
    typed += static_cast<char>('A' + i % 26);
    display->setPosition(3, 2);
    display->print(typed);
  }
  ASSERT_EQ(target().ops().size(), 1u);
  EXPECT_EQ(target().ops()[0].text.size(), 3000u);
  EXPECT_EQ(target().ops()[0].area.x + target().ops()[0].area.w, 700);  // clipped to the panel
}

TEST_F(PanelTest, NoTargetDoesNothingAndHandlesAreNotReused) {
  const int a = openTarget();
  display->closeTarget();
  EXPECT_EQ(display->target(), 0);
  // With no target, printing and closing are accepted and change nothing; only the panel opened
  // afterwards is in the list at the end.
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
  // The outer rectangle adds a pixel of border on each side, and the title bar adds to the height.
  // A client width of 990 thus gives x from 110 to 1101, and the last row is 400 + kTitleBarHeight
  // + 121. The two checks below take the first pixel outside on the left and on the right.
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
