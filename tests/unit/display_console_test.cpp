#include <gtest/gtest.h>

#include <string>

#include "display/console_controls.h"
#include "display/text_console.h"

namespace ventrask {
namespace {

TEST(TextConsole, LocateOutsideKeepsThatCoordinate) {
  TextConsole c;
  c.locate(10, 20);
  c.locate(0, 30);
  EXPECT_EQ(c.cursorRow(), 10);
  EXPECT_EQ(c.cursorColumn(), 30);
  c.locate(126, 201);
  EXPECT_EQ(c.cursorRow(), 10);
  EXPECT_EQ(c.cursorColumn(), 30);
}

TEST(TextConsole, AWindows1252TextKeepsTheLettersItsCellsShowAsQuestionMarks) {
  TextConsole c;
  c.locate(3, 199);
  // Ä and é are in code page 437; Š and Œ are not; a '?' of the text is a '?'. The text wraps.
  c.printWindows1252("\xC4\x8A?\x8C\xE9");
  const ConsoleCell want[] = {{0x8E, 7, 0, 0}, {'?', 7, 0, 0x8A}, {'?', 7, 0, 0},
                              {'?', 7, 0, 0x8C}, {0x82, 7, 0, 0}};
  const int at[][2] = {{3, 199}, {3, 200}, {4, 1}, {4, 2}, {4, 3}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.cell(at[i][0], at[i][1]), want[i]) << i;
  // Written over, a cell means what it shows again; scrolled, it keeps its letter.
  c.printAt(3, 200, "!");
  EXPECT_EQ(c.cell(3, 200).text, 0);
  c.locate(kConsoleRows, 1);
  c.endLine();
  EXPECT_EQ(c.cell(3, 2).text, 0x8C);
}

TEST(TextConsole, ClearUsesCurrentColoursAndHomesCursor) {
  TextConsole c;
  c.setColours(1, 15);
  c.locate(7, 7);
  c.print("x");
  c.clear();
  EXPECT_EQ(c.cell(7, 7), (ConsoleCell{' ', 1, 15}));
  EXPECT_EQ(c.cursorRow(), 1);
  EXPECT_EQ(c.cursorColumn(), 1);
}

TEST(TextConsole, EndLineOnLastRowScrolls) {
  TextConsole c;
  c.locate(125, 1);
  c.print("bottom");
  c.endLine();
  EXPECT_EQ(c.cursorRow(), 125);
  EXPECT_EQ(c.cursorColumn(), 1);
  EXPECT_EQ(c.text(124, 1, 6), "bottom");
  EXPECT_EQ(c.text(125, 1, 6), "      ");
}

TEST(TextConsole, PrintWrapsAtTheRightEdge) {
  TextConsole c;
  c.locate(2, 199);
  c.print("abc");
  EXPECT_EQ(c.text(2, 199, 2), "ab");
  EXPECT_EQ(c.text(3, 1, 1), "c");
  EXPECT_EQ(c.cursorRow(), 3);
  EXPECT_EQ(c.cursorColumn(), 2);
}

// A text longer than the console (a name of megabytes in a broken kincs.csv) leaves exactly
// what printing it character by character leaves, whatever the cursor's start.
TEST(TextConsole, LongTextEndsAsPrintedCharacterByCharacter) {
  const struct {
    int row, column;
    std::size_t length;
  } cases[] = {{1, 1, 0},
               {1, 1, 25000},
               {1, 1, 25001},
               {125, 1, 200},
               {125, 1, 25200},
               {125, 1, 25400},
               {60, 37, 3 * 25000 + 77},
               {125, 200, 1000003}};
  for (const auto& k : cases) {
    std::string text(k.length, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(33 + i * 7 % 90);
    TextConsole whole, single;
    for (TextConsole* c : {&whole, &single}) {
      c->setColours(1, 15);
      c->clear();
      c->locate(k.row, k.column);
      c->print("start");
      c->setColours(2, 14);
    }
    whole.print(text);
    for (char ch : text) single.print(std::string_view(&ch, 1));
    SCOPED_TRACE(testing::Message() << "from " << k.row << "," << k.column << ", " << k.length);
    EXPECT_EQ(whole.cursorRow(), single.cursorRow());
    EXPECT_EQ(whole.cursorColumn(), single.cursorColumn());
    bool same = true;
    for (int r = 1; r <= whole.rows() && same; ++r)
      for (int col = 1; col <= whole.columns() && same; ++col)
        same = whole.cell(r, col) == single.cell(r, col);
    EXPECT_TRUE(same);
  }
}

// The menu's marker: colour 1, top row 11, left column 48, one inner row, two columns.
TEST(ConsoleControls, FilledButtonCellsAndCursor) {
  TextConsole c;
  c.setColours(0, 15);
  c.clear();
  filledButton(c, 1, 11, 48, 1, 2);
  const struct {
    int row, column;
    unsigned char ch;
  } cells[] = {{11, 48, ' '}, {11, 49, 201}, {11, 50, 205}, {11, 51, 205}, {11, 52, 187},
               {11, 53, ' '}, {12, 49, 186}, {12, 50, 219}, {12, 51, 219}, {12, 52, 186},
               {13, 49, 200}, {13, 50, 205}, {13, 52, 188}, {13, 53, ' '}};
  for (const auto& e : cells) {
    EXPECT_EQ(c.cell(e.row, e.column).ch, e.ch) << e.row << "," << e.column;
    EXPECT_EQ(c.cell(e.row, e.column).fg, 1);
    EXPECT_EQ(c.cell(e.row, e.column).bg, 15);
  }
  EXPECT_EQ(c.cell(12, 48).fg, 0);  // the inner rows leave column l alone
  EXPECT_EQ(c.cursorRow(), 13);     // below the last row the blocks were written on
  EXPECT_EQ(c.cursorColumn(), 1);
  EXPECT_EQ(c.foreground(), 1);
  EXPECT_EQ(c.background(), 15);
}

TEST(ConsoleControls, OpenFrameKeepsTheInside) {
  TextConsole c;
  c.locate(8, 149);
  c.print("inside");
  openFrame(c, 1, 7, 147, 2, 18);
  EXPECT_EQ(c.cell(7, 148).ch, 201);
  EXPECT_EQ(c.cell(7, 167).ch, 187);
  EXPECT_EQ(c.cell(8, 148).ch, 186);
  EXPECT_EQ(c.text(8, 149, 6), " nside");  // the blank after the side line is written
  EXPECT_EQ(c.cell(8, 167).ch, 186);
  EXPECT_EQ(c.cell(10, 148).ch, 200);
  EXPECT_EQ(c.cell(10, 167).ch, 188);
  EXPECT_EQ(c.cursorRow(), 11);
  EXPECT_EQ(c.cursorColumn(), 1);
}

}  // namespace
}  // namespace ventrask
