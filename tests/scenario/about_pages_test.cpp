// The about pages through the scripted front end: the layout codes of glu.txt, the console
// controls of each page and their click rules, and the about references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/reference_data.h"
#include "scenario/harness.h"
#include "screens/info/citation_printer.h"

namespace ventrask::test {
namespace {

// Each test plays a script of keys and clicks through the whole program and checks the state it
// dumps. The fixture writes one glu.txt for the suite, whose filled rows exercise the layout
// rules; run() puts the opening steps before a test's own, runs the program and requires exit code
// 0. aboutPanel() then picks the about panel out of a dump, and expectText() compares one of its
// texts by place, font and colours. Script clicks give the column first and then the row, while
// cell() and consoleText() take the row first.
constexpr std::string_view kStart = "key a\nclick 50 12\n";  // start prompt, then the about pages
constexpr std::string_view kNext = "click 156 21\n";
constexpr std::string_view kPrevious = "click 156 12\n";

// 107 rows; the ones the test needs are set, the rest are empty.
std::string aboutFile() {
  // 108 entries let rows[n] stand for row n of the file; rows[0] is never written out. Rows 45 and
  // 86 open pages two and three, so a text moved across either index changes page.
  std::vector<std::string> rows(108, ",,");
  rows[1] = "1,12,First row";
  // After the letter come four digits of y and four of x: A01000200 is y 100, x 200, and the text
  // lands at y 120 because 20 is added.
  rows[2] = "A01000200,12,Italic line";
  rows[3] = "1,,After italic";
  rows[4] = "2,16,Heading";
  rows[5] = "B00500100,14,\"Bold, quoted\"";
  rows[45] = "B00500100,14,Page two bold";
  rows[46] = "x,9,Running two";
  rows[86] = "1,0,Page three";
  rows[87] = "A12,-20,Short code";   // y 12, x missing; a negative size
  rows[88] = "B99999999,99999,Far";  // far outside the panel, an enormous size
  rows[107] = "1,10,Last row";
  std::string out;
  for (int r = 1; r <= 107; ++r) out += rows[r] + "\r\n";
  return out;
}

// The directory is made once before the first test and shared through a static pointer. A test
// that needs other files hands its own directory to run().
class AboutPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dir_->write("glu.txt", aboutFile());
  }
  static void TearDownTestSuite() { delete dir_; }
  // The exit code is checked with EXPECT because the fatal ASSERT macros return without a value
  // and so cannot stand in a function that returns a result.
  static ScenarioResult run(std::string_view script, const TempDir* dir = nullptr) {
    ScenarioResult r =
        runScenario((dir ? dir : dir_)->path(), std::string(kStart) + std::string(script));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }
  static const DumpPanel* aboutPanel(const Dump& d) { return d.panelAt(20, 50); }
  static TempDir* dir_;
};
TempDir* AboutPages::dir_ = nullptr;

// A missing text ends only this helper, before the null pointer is read; the calling test goes on
// with its next check.
void expectText(const DumpPanel& p, std::string_view text, int x, int y, int pt, int style) {
  const DumpText* t = p.text(text);
  ASSERT_NE(t, nullptr) << text;
  EXPECT_EQ(t->x, x) << text;
  EXPECT_EQ(t->y, y) << text;
  EXPECT_EQ(t->face, "arial") << text;
  EXPECT_EQ(t->pt, pt) << text;
  EXPECT_EQ(t->style, style) << text;
  EXPECT_EQ(t->fg, "000000") << text;
  EXPECT_EQ(t->bg, "ffffff") << text;
}

TEST_F(AboutPages, RowsAreLaidOutByTheirCodes) {
  // The dump is copied out because the result holding it is a temporary that is gone after this
  // statement.
  Dump d = run("dump d\n").dumps.at(0);
  const DumpPanel* p = aboutPanel(d);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->w, 1160);
  EXPECT_EQ(p->h, 570);
  EXPECT_EQ(p->slots, "2");
  ASSERT_FALSE(p->boxes.empty());
  EXPECT_EQ(p->boxes[0].outline, "ffffff");
  EXPECT_EQ(p->boxes[0].fill, "ffffff");
  expectText(*p, "First row", 5, 20, 12, 1);       // the page's first row
  expectText(*p, "Italic line", 200, 120, 12, 2);  // A: y 100 + 20, x 200
  expectText(*p, "Heading", 540, 42, 16, 3);       // wherever it stands on the page
  expectText(*p, "Bold, quoted", 100, 70, 14, 1);  // B
  // A running row after a positioned one starts at x 0, one line below it, in bold 10.
  const DumpText* after = p->text("After italic");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->x, 0);
  // The exact y depends on the height of the italic line above, so only a range is checked: below
  // that line's y of 120, but by less than 30.
  EXPECT_GT(after->y, 120);
  EXPECT_LT(after->y, 150);
  EXPECT_EQ(after->pt, 10);
  EXPECT_EQ(after->style, 1);
  EXPECT_EQ(p->text("Page two bold"), nullptr);
}

TEST_F(AboutPages, LaterPagesShowTheirOwnRows) {
  ScenarioResult r = run(std::string(kNext) + "dump d\n" + std::string(kNext) + "dump d\n");
  const DumpPanel* two = aboutPanel(r.dumps.at(0));
  ASSERT_NE(two, nullptr);
  expectText(*two, "Page two bold", 100, 70, 14, 1);  // a first row placed by its B code
  const DumpText* running = two->text("Running two");
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->x, 0);
  // The row's code "x" is no layout code, yet the row still runs on at x 0 and keeps its own size,
  // 9.
  EXPECT_EQ(running->pt, 9);
  EXPECT_EQ(two->text("First row"), nullptr);
  const DumpPanel* three = aboutPanel(r.dumps.at(1));
  ASSERT_NE(three, nullptr);
  expectText(*three, "Page three", 5, 20, 10, 1);  // size 0 means 10
  // Row 107 follows the short code and the row far outside the panel, so finding it shows that
  // neither stops the page from being laid out.
  EXPECT_NE(three->text("Last row"), nullptr);
  const DumpText* shortCode = three->text("Short code");
  ASSERT_NE(shortCode, nullptr);
  EXPECT_EQ(shortCode->x, 0);
  // The two digits of A12 are read as y alone: 12 + 20 = 32.
  EXPECT_EQ(shortCode->y, 32);
  EXPECT_EQ(shortCode->style, 2);
}

TEST_F(AboutPages, ControlsAndCounterOfEachPage) {
  struct Case {
    std::string clicks;
    int page;
  };
  const Case cases[] = {
      {"", 1},
      {std::string(kNext), 2},
      {std::string(kNext) + std::string(kNext), 3},
      {std::string(kNext) + std::string(kNext) + std::string(kNext), 3},  // next on page 3
      {std::string(kPrevious), 1},                                        // back on page 1
      {std::string(kNext) + std::string(kNext) + std::string(kPrevious), 2},
      {"click 160 25\n", 1},  // between controls: redrawn
  };
  for (const Case& c : cases) {
    // Every case starts the program afresh, so its clicks count from page 1.
    Dump d = run(c.clicks + "dump d\n").dumps.at(0);
    EXPECT_EQ(d.consoleText(5, 153, 12), "Page " + std::to_string(c.page) + " of 3 ") << c.clicks;
    EXPECT_EQ(d.cell(4, 151), U'╔');
    EXPECT_EQ(d.cell(6, 165), U'╝');
    // Page 1 has no back button and page 3 no next button. Their label and block cells must then
    // be blank, which also catches a button left over from the page before.
    bool back = c.page > 1, next = c.page < 3;
    EXPECT_EQ(d.consoleText(10, 152, 14), back ? "     back     " : std::string(14, ' '))
        << c.clicks;
    EXPECT_EQ(d.cell(12, 157), back ? U'█' : U' ') << c.clicks;
    EXPECT_EQ(d.consoleText(19, 152, 14), next ? "     next     " : std::string(14, ' '))
        << c.clicks;
    EXPECT_EQ(d.cell(21, 157), next ? U'█' : U' ') << c.clicks;
    EXPECT_EQ(d.consoleText(34, 152, 14), "  references  ");
    EXPECT_EQ(d.cell(31, 157), U'█');
    EXPECT_EQ(d.consoleText(44, 149, 13), "      back to");
    EXPECT_EQ(d.consoleText(45, 149, 14), "     main menu");
    EXPECT_EQ(d.cell(42, 159), U'█');
    EXPECT_EQ(d.fgAt(42, 159), 1);
  }
}

TEST_F(AboutPages, ClicksLeftOfColumn155ChangeNothing) {
  // Rows 40 and 21 are those of the main menu and next buttons, so only the column can make the
  // first two clicks fail. Moving one column right, to 155, makes row 40 work.
  ScenarioResult r = run("click 154 40\nclick 154 21\ndump d\nclick 155 40\ndump d\n");
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_NE(aboutPanel(r.dumps[0]), nullptr);
  EXPECT_EQ(r.dumps[0].consoleText(5, 153, 12), "Page 1 of 3 ");
  EXPECT_EQ(aboutPanel(r.dumps[1]), nullptr);
  EXPECT_NE(r.dumps[1].panelAt(430, 137), nullptr);  // the main menu
}

TEST_F(AboutPages, ReferencesViewListsTheAboutReferencesUntilAKey) {
  ScenarioResult r = run("click 156 31\ndump d\nkey x\ndump d\n");
  ASSERT_EQ(r.dumps.size(), 2u);
  const Dump& d = r.dumps[0];
  const DumpPanel* refsPanel = d.panelAt(30, 80);
  ASSERT_NE(refsPanel, nullptr);
  EXPECT_EQ(refsPanel->w, 990);
  EXPECT_EQ(refsPanel->h, 315);
  EXPECT_EQ(refsPanel->slots, "1");
  EXPECT_EQ(d.target, refsPanel->handle);
  // The full citations of these reference numbers, in this order, as the citation printer
  // breaks them: first line at x 0, continuations after five blanks.
  ReferenceData refs;
  refs.load();
  std::vector<std::string> expected;
  for (int number : {23,  212, 213, 208, 35,  214, 215, 209, 210, 75,
                     216, 76,  87,  217, 104, 108, 211, 218, 140, 219}) {
    std::string_view full = fullCitation(refs, number);
    // A number without a citation would add nothing to the expected list and hide the gap, so it
    // stops the test here.
    ASSERT_FALSE(full.empty()) << number;
    for (const CitationLine& line : citationLines(full)) {
      // The five blanks are a text of their own: a citation broken once gives three entries,
      // namely its first line, the blanks and the rest.
      if (line.indented) expected.emplace_back("     ");
      if (!line.text.empty()) expected.emplace_back(line.text);
    }
  }
  std::vector<std::string> shown;
  for (const DumpText& t : refsPanel->texts) {
    shown.push_back(t.text);
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.pt, 8);
    EXPECT_EQ(t.style, 0);
    EXPECT_EQ(t.fg, "000000");
    EXPECT_EQ(t.bg, "f0f0f0");
  }
  // Comparing the whole lists catches a missing, extra or misplaced line, which looking up single
  // texts would not.
  EXPECT_EQ(shown, expected);
  ASSERT_FALSE(refsPanel->texts.empty());
  EXPECT_EQ(refsPanel->texts[0].x, 0);
  EXPECT_EQ(refsPanel->texts[0].y, 0);
  EXPECT_EQ(d.consoleText(65, 120, 23), "press any key to return");
  EXPECT_EQ(d.cell(64, 118), U'╔');
  EXPECT_EQ(d.cell(66, 144), U'╝');
  EXPECT_EQ(d.consoleText(34, 152, 14), std::string(14, ' '));  // the console was cleared

  const Dump& back = r.dumps[1];
  EXPECT_EQ(back.panelAt(30, 80), nullptr);
  ASSERT_NE(aboutPanel(back), nullptr);
  EXPECT_EQ(back.target, aboutPanel(back)->handle);
  EXPECT_EQ(back.consoleText(34, 152, 14), "  references  ");
}

TEST_F(AboutPages, MissingAboutTextShowsTheWhitePanelAndWorkingControls) {
  TempDir empty;
  ScenarioResult r = run(std::string("dump d\n") + std::string(kNext) + "dump d\n", &empty);
  ASSERT_EQ(r.dumps.size(), 2u);
  const DumpPanel* p = aboutPanel(r.dumps[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->texts.empty());
  EXPECT_EQ(p->boxes.size(), 1u);
  // The page count does not come from the file: with no rows at all, next still leads to page 2 of
  // 3.
  EXPECT_EQ(r.dumps[1].consoleText(5, 153, 12), "Page 2 of 3 ");
}

}  // namespace
}  // namespace ventrask::test
