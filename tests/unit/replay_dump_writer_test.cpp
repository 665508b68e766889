/*
 * Checks the text that dumpState makes of a Display and an Input, line by line and then by reading
 * it back with the scenario harness's parseDump. The dump holds six header lines, three grids of
 * the console (characters, foreground, background) and the panels with what was drawn on them. The
 * tests draw through the Display and feed a click through a queue platform, so the expected line
 * indexes follow from the grid sizes and must change with them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "display/display.h"
#include "display/input.h"
#include "display/program_end.h"
#include "platform/replay/dump_writer.h"
#include "scenario/harness.h"
#include "unit/fonts_fixture.h"
#include "unit/queue_platform.h"

namespace ventrask {
namespace {

using test::QueuePlatform;

// A newline at the end of the text adds no empty last line, so the line counts below are those of
// the dump.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class DumpWriterTest : public test::FontsFixture {
 protected:
  // Display and Input are new for each test, while the Fonts are shared by the suite.
  void SetUp() override {
    display = std::make_unique<Display>(*fonts);
    input = std::make_unique<Input>(platform);
  }
  // Declared before input, which reads from it, so that it is destroyed after it.
  QueuePlatform platform;
  std::unique_ptr<Display> display;
  std::unique_ptr<Input> input;
};

TEST_F(DumpWriterTest, FreshStateHasTheFixedShape) {
  std::vector<std::string> l = lines(dumpState(*display, *input));
  // Six header lines, three grids of a heading and 125 rows each, and the panel count: 6 + 378 + 1
  // = 385. The grid headings therefore stand at 6, 132 and 258, and the panel count at 384.
  ASSERT_EQ(l.size(), 6u + 3 * 126 + 1);
  EXPECT_EQ(l[0], "ventrask-dump 1");
  EXPECT_EQ(l[1], "mouse off");
  EXPECT_EQ(l[2], "click 0 0");
  EXPECT_EQ(l[3], "cursor 1 1");
  EXPECT_EQ(l[4], "colours 7 0");
  EXPECT_EQ(l[5], "target none");
  EXPECT_EQ(l[6], "console");
  EXPECT_EQ(l[7], std::string(200, ' '));
  EXPECT_EQ(l[132], "fg");
  EXPECT_EQ(l[133], std::string(200, '7'));
  EXPECT_EQ(l[258], "bg");
  EXPECT_EQ(l[259], std::string(200, '0'));
  EXPECT_EQ(l[384], "panels 0");
}

TEST_F(DumpWriterTest, ShowsConsoleInputAndPanelsExactly) {
  TextConsole& c = display->console;
  c.setColours(1, 15);
  c.clear();
  c.locate(3, 5);
  c.print("\xC9\xCD\xBB\xDB");
  // The length is given because the text starts with a zero byte, which would otherwise end it.
  c.print(std::string_view("\x00\x01\x7f\xe9", 4));
  // White on white: the dump shows blanks for these six cells but keeps their foreground, the
  // "ffffff" expected below.
  c.setColours(15, 15);
  c.print("hidden");
  c.setColours(12, 15);
  c.locate(125, 200);
  c.print("z");  // wraps onto the scrolled last row
  c.setColours(4, 11);
  c.locate(7, 9);

  input->mouseOn();
  InputEvent click;
  click.kind = InputEvent::Kind::MousePress;
  // A click's cell is column, then row, while locate takes row, then column; the two header lines
  // both read "7 9" but name different cells.
  click.cell = {7, 9};
  platform.events.push_back(click);
  // Reading the queued click is what makes it the Input's last click, which the dump reports.
  ASSERT_FALSE(input->readKeystroke().empty());

  const int lower = display->openPanel("Cap \"q\" \\ \x93x\x94", 100, 200, 50, 40);
  const int upper = display->openPanel("", 5, 6, 30, 20);
  display->setSlot(2, lower);
  display->setSlot(5, lower);
  // 99 is neither panel's handle, so slot 1 appears in neither panel's slot list.
  display->setSlot(1, 99);
  display->setTarget(upper);
  // The corners are given from lower right to upper left; the dump puts the smaller ones first, "2
  // 1 20 10".
  display->box(20, 10, 2, 1, kBlue, std::nullopt);
  display->setTarget(lower);
  display->box(0, 0, 50, 40, kBlack, kWhite);
  display->setFont("arial", 10, kBold);
  display->setTextColour(kRed);
  display->setBackColour(kWhite);
  display->setPosition(3, 4);
  // Panel text is Windows-1252, unlike the console's code page 437, so \xe9 is é here and Θ there.
  // Bytes 01 and 1f come out escaped, while 81 and 9d, which have no character there, come out as
  // U+0081 and U+009D.
  display->print(std::string_view("a\"b\\c\x01\x1f\x80\xe9\x81\x9d", 11));

  std::vector<std::string> l = lines(dumpState(*display, *input));
  EXPECT_EQ(l[1], "mouse on");
  EXPECT_EQ(l[2], "click 7 9");
  EXPECT_EQ(l[3], "cursor 7 9");
  EXPECT_EQ(l[4], "colours 4 11");
  EXPECT_EQ(l[5], "target " + std::to_string(lower));
  // Row 3 became row 2 when the last row scrolled.
  EXPECT_EQ(l[7 + 1], std::string(4, ' ') + "╔═╗█ ☺⌂Θ" + std::string(188, ' '));
  // The z was printed on row 125 and moved up with the scroll to row 124, which is index 123 of
  // the grid.
  EXPECT_EQ(l[7 + 123], std::string(199, ' ') + "z");
  EXPECT_EQ(l[7 + 124], std::string(200, ' '));
  EXPECT_EQ(l[133 + 1], std::string(4, '1') + "11111111ffffff" + std::string(182, '1'));
  EXPECT_EQ(l[133 + 123], std::string(199, '1') + "c");
  EXPECT_EQ(l[259 + 1], std::string(200, 'f'));
  EXPECT_EQ(l[384], "panels 2");
  EXPECT_EQ(l[385], "panel " + std::to_string(lower) +
                        " x=100 y=200 w=50 h=40 slots=2,5 caption=\"Cap \\\"q\\\" \\\\ “x”\"");
  EXPECT_EQ(l[386], "op box 0 0 50 40 outline=000000 fill=ffffff");
  EXPECT_EQ(l[387],
            "op text 3 4 face=\"arial\" pt=10 style=1 fg=ff0000 bg=ffffff "
            "\"a\\\"b\\\\c\\x01\\x1f€é\u0081\u009d\"");
  EXPECT_EQ(l[388], "end");
  EXPECT_EQ(l[389], "panel " + std::to_string(upper) + " x=5 y=6 w=30 h=20 slots=- caption=\"\"");
  EXPECT_EQ(l[390], "op box 2 1 20 10 outline=0000ff fill=none");
  EXPECT_EQ(l[391], "end");
  EXPECT_EQ(l.size(), 392u);
}

// Reading back must undo the dump's escapes and keep the panel's handle, slots and place. The
// colour f0f0f0 is the background in force when setBackColour was not called.
TEST_F(DumpWriterTest, HarnessReadsBackWhatTheWriterWrote) {
  TextConsole& c = display->console;
  c.setColours(9, 15);
  c.clear();
  c.locate(2, 3);
  c.print("\xC9Hi");
  const int h = display->openPanel("T", 1, 2, 3, 4);
  display->setSlot(3, h);
  display->setTarget(h);
  display->setFont("calibri", 12, 2);
  display->print("x \"y\"\t\xe9");

  std::optional<test::Dump> d = test::parseDump(dumpState(*display, *input));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->cell(2, 3), U'╔');
  EXPECT_EQ(d->consoleText(2, 3, 3), "╔Hi");
  EXPECT_EQ(d->fgAt(2, 4), 9);
  EXPECT_EQ(d->bgAt(2, 4), 15);
  EXPECT_EQ(d->target, h);
  ASSERT_EQ(d->panels.size(), 1u);
  const test::DumpPanel* p = d->panelWithCaption("T");
  ASSERT_TRUE(p);
  EXPECT_EQ(p, d->panelAt(1, 2));
  EXPECT_EQ(p->slots, "3");
  ASSERT_EQ(p->texts.size(), 1u);
  EXPECT_EQ(p->texts[0].text, "x \"y\"\té");
  EXPECT_EQ(p->texts[0].face, "calibri");
  EXPECT_EQ(p->texts[0].style, 2);
  EXPECT_EQ(p->texts[0].bg, "f0f0f0");
  EXPECT_EQ(d->panelWithText("\"y\""), p);

  // A cut or altered dump is refused rather than half read.
  std::string text = dumpState(*display, *input);
  // Only the final newline is missing here, and that is enough for the dump to be refused.
  EXPECT_FALSE(test::parseDump(text.substr(0, text.size() - 1)));
  EXPECT_FALSE(test::parseDump(text.substr(0, text.find("panels"))));
  std::string wide = text;
  // "console" and its newline are 8 characters, so the blank goes in at the start of the first row
  // and makes it 201 wide.
  wide.insert(text.find("console\n") + 8, 1, ' ');
  EXPECT_FALSE(test::parseDump(wide));
}

}  // namespace
}  // namespace ventrask
