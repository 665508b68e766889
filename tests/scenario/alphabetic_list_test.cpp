// The alphabetic list through the scripted front end: paging, entry labels, the click rules
// and the return from the line card, on a database written by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/harness.h"

namespace ventrask::test {
namespace {

constexpr std::string_view kStart = "key a\nclick 50 28\n";  // start prompt, then the list

std::string lineName(int n) {
  return "Line " + std::to_string(n);
}

// n records named "Line n" from "C", with a few names set by the test.
std::string database(int count, const std::vector<std::pair<int, std::string>>& names = {}) {
  std::string out;
  for (int n = 1; n <= count; ++n) {
    std::string name = lineName(n);
    for (const auto& [at, text] : names)
      if (at == n) name = text;
    out += name + ",C,a,b,a,a,b,a,1,1,0,0,0,0,0,0,10.5,20\r\n";
  }
  return out;
}

constexpr std::string_view kName25 = "ABCDEFGHIJKLMNOPQRSTU";   // its label has 25 characters
constexpr std::string_view kName26 = "ABCDEFGHIJKLMNOPQRSTUV";  // its label has 26

// The label the list shows for record n of the fixture.
std::string label(int n) {
  if (n == 76) return std::string(kName25) + " (C)";
  if (n == 77) return "ABCDEFGHIJKLMNOPQRSTUV...";
  return lineName(n) + " (C)";
}

const DumpPanel& listPanel(const Dump& d) {
  const DumpPanel* p = d.panelWithCaption("Alphabetic list");
  EXPECT_NE(p, nullptr);
  static DumpPanel none;
  return p ? *p : none;
}

std::string counter(const Dump& d) {
  const DumpPanel& p = listPanel(d);
  const DumpText* t = nullptr;
  for (const DumpText& x : p.texts)
    if (x.x == 549 && x.y == 0) t = &x;
  return t ? t->text : "";
}

// The entry at row band r (1..15) and column c (1..5), as shown on the console.
std::string entry(const Dump& d, int r, int c) {
  std::string s = d.consoleText(15 + 3 * (r - 1), 30 * (c - 1) + 5, 25);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

bool cardShown(const Dump& d) {
  return d.panelAt(150, 200) != nullptr;
}

class AlphabeticList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dir_->write("kincs.csv",
                database(8479, {{76, std::string(kName25)}, {77, std::string(kName26)}}));
  }
  static void TearDownTestSuite() { delete dir_; }
  static ScenarioResult run(std::string_view script) {
    ScenarioResult r = runScenario(dir_->path(), std::string(kStart) + std::string(script));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }
  static TempDir* dir_;
};
TempDir* AlphabeticList::dir_ = nullptr;

TEST_F(AlphabeticList, OpensOnPageTwoWithItsPanelButtonsAndEntries) {
  ScenarioResult r = run("dump d\n");
  ASSERT_EQ(r.dumps.size(), 1u);
  const Dump& d = r.dumps[0];
  const DumpPanel& p = listPanel(d);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(p.w, 1300);
  EXPECT_EQ(p.h, 45);
  EXPECT_EQ(p.slots, "1");
  ASSERT_FALSE(p.boxes.empty());
  EXPECT_EQ(p.boxes[0].fill, "ffffff");

  struct Label {
    int x;
    std::string text;
  };
  for (const Label& l :
       {Label{2, " BACK              Page 1"}, Label{352, "Page 25               Page 50"},
        Label{704, "  Page 75         Page 100"}, Label{1055, "Page 113         NEXT"}}) {
    const DumpText* t = p.text(l.text);
    ASSERT_NE(t, nullptr) << l.text;
    EXPECT_EQ(t->x, l.x);
    EXPECT_EQ(t->y, 25);
    EXPECT_EQ(t->face, "arial");
    EXPECT_EQ(t->pt, 12);
    EXPECT_EQ(t->style, 1);
    EXPECT_EQ(t->fg, "000000");
    EXPECT_EQ(t->bg, "ffffff");
  }
  const DumpText* c = p.text("Page    2 of 113");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->x, 549);
  EXPECT_EQ(c->pt, 16);
  EXPECT_EQ(c->style, 1);
  // The blanking spaces before the first counter go out in the labels' font.
  const DumpText* blank = p.text(std::string(41, ' '));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->x, 545);
  EXPECT_EQ(blank->pt, 12);

  // Paging buttons: blocks in the inner rows 11-12, colour 9.
  for (int left : {2, 16, 47, 62, 92, 105, 135, 147}) {
    EXPECT_EQ(d.cell(10, left + 1), U'╔') << left;
    EXPECT_EQ(d.cell(11, left + 2), U'█') << left;
    EXPECT_EQ(d.cell(12, left + 4), U'█') << left;
    EXPECT_EQ(d.fgAt(11, left + 2), 9) << left;
  }
  EXPECT_EQ(d.cell(36, 159), U'█');
  EXPECT_EQ(d.cell(38, 162), U'█');
  EXPECT_EQ(d.consoleText(33, 157, 7), "back to");
  EXPECT_EQ(d.consoleText(34, 156, 9), "main menu");
  EXPECT_EQ(d.fgAt(33, 157), 9);

  // Entries column by column, records 76 to 150, in dark-grey frames.
  EXPECT_EQ(entry(d, 1, 1), label(76));
  EXPECT_EQ(entry(d, 15, 1), label(90));
  EXPECT_EQ(entry(d, 1, 2), label(91));
  EXPECT_EQ(entry(d, 15, 5), label(150));
  EXPECT_EQ(d.fgAt(15, 5), 0);
  EXPECT_EQ(d.cell(14, 4), U'╔');
  EXPECT_EQ(d.cell(14, 31), U'╗');
  EXPECT_EQ(d.cell(58, 151), U'╝');
  EXPECT_EQ(d.fgAt(14, 4), 8);
}

TEST_F(AlphabeticList, LabelsOf25CharactersShowWholeAndLongerOnesAreCut) {
  Dump d = run("dump d\n").dumps.at(0);
  EXPECT_EQ(d.consoleText(15, 5, 26), "ABCDEFGHIJKLMNOPQRSTU (C) ");  // 25: whole
  EXPECT_EQ(d.consoleText(18, 5, 26), "ABCDEFGHIJKLMNOPQRSTUV... ");  // 26: 22 and "..."
}

TEST_F(AlphabeticList, PagingButtonsAnswerToTheirClickColumns) {
  struct Case {
    std::string clicks;
    std::string counter;
    int firstRecord;
  };
  const Case cases[] = {
      {"click 19 11\nclick 3 11\n", "Page    1 of 113", 1},        // BACK on page 1
      {"click 138 11\n", "Page  113 of 113", 8401},                // last page
      {"click 138 11\nclick 150 11\n", "Page  113 of 113", 8401},  // NEXT on page 113
      {"click 149 11\n", "Page    3 of 113", 151},                 // NEXT
      {"click 1 12\n", "Page    1 of 113", 1},                     // BACK
      {"click 48 11\n", "Page   25 of 113", 1801},                 // page 25
      {"click 51 11\n", "Page    2 of 113", 76},                   // drawn, not a click column
      {"click 63 13\n", "Page   50 of 113", 3676},                 // page 50, last band row
      {"click 96 11\n", "Page   75 of 113", 5551},                 // page 75
      {"click 108 11\n", "Page  100 of 113", 7426},                // page 100
      {"click 7 11\n", "Page    2 of 113", 76},                    // between buttons
      {"click 152 11\n", "Page    2 of 113", 76},                  // right of NEXT
  };
  for (const Case& c : cases) {
    Dump d = run(c.clicks + "dump d\n").dumps.at(0);
    EXPECT_EQ(counter(d), c.counter) << c.clicks;
    EXPECT_EQ(entry(d, 1, 1), label(c.firstRecord)) << c.clicks;
    EXPECT_EQ(entry(d, 15, 5), label(c.firstRecord + 74)) << c.clicks;
  }
}

TEST_F(AlphabeticList, EntryClicksOpenTheCardOfTheRecordUnderThem) {
  struct Case {
    std::string click;
    std::string name;
  };
  const Case cases[] = {
      {"click 5 14", std::string(kName25)},  // first entry of page 2: record 76
      {"click 125 58", lineName(150)},       // last entry of page 2
      {"click 29 16", std::string(kName25)},
      {"click 30 14", lineName(91)},  // the first column's frame reaches column 31
      {"click 140 57", lineName(150)},
      {"click 60 20", lineName(108)},  // column 3, band 3
  };
  for (const Case& c : cases) {
    Dump d = run(c.click + "\ndump d\n").dumps.at(0);
    const DumpPanel* card = d.panelAt(150, 200);
    ASSERT_NE(card, nullptr) << c.click;
    const DumpText* t = card->text(c.name);
    ASSERT_NE(t, nullptr) << c.click;
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->y, 10);
  }
}

TEST_F(AlphabeticList, TheCardReturnsToTheSamePageWhichStillTakesClicks) {
  ScenarioResult r = run("click 125 58\nclick 135 60\ndump d\nclick 5 14\ndump d\n");
  ASSERT_EQ(r.dumps.size(), 2u);
  const Dump& back = r.dumps[0];
  EXPECT_FALSE(cardShown(back));
  EXPECT_EQ(counter(back), "Page    2 of 113");
  EXPECT_EQ(entry(back, 1, 1), label(76));
  EXPECT_EQ(entry(back, 15, 5), label(150));
  EXPECT_EQ(back.target, listPanel(back).handle);
  EXPECT_EQ(back.consoleText(33, 151, 14), "       back to");
  EXPECT_EQ(back.consoleText(34, 151, 15), "      main menu");
  ASSERT_TRUE(cardShown(r.dumps[1]));
  EXPECT_NE(r.dumps[1].panelAt(150, 200)->text(std::string(kName25)), nullptr);
}

TEST_F(AlphabeticList, AKeyActsOnTheCardAsTheLastClickDid) {
  // The last click (column 135) lies in the card's active columns: a key closes the card.
  Dump closed = run("click 135 14\nkey x\ndump d\n").dumps.at(0);
  EXPECT_FALSE(cardShown(closed));
  EXPECT_NE(closed.panelWithCaption("Alphabetic list"), nullptr);
  // Column 125 lies left of them: the key is ignored and the card stays.
  Dump open = run("click 125 58\nkey x\ndump d\n").dumps.at(0);
  EXPECT_TRUE(cardShown(open));
}

TEST_F(AlphabeticList, ClicksRightOfTheEntriesLeaveAndClicksBelowThemAreIgnored) {
  struct Case {
    std::string click;
    bool leaves;
  };
  const Case cases[] = {
      {"click 141 20", true},  // over a fifth-column entry's frame
      {"click 151 15", true},  {"click 141 14", true},
      {"click 160 60", true},  {"click 141 13", false},  // the paging band: redraws
      {"click 140 59", false},                           // below the last entry row: ignored
      {"click 10 80", false},
  };
  for (const Case& c : cases) {
    Dump d = run(c.click + "\ndump d\n").dumps.at(0);
    EXPECT_EQ(d.panelWithCaption("Alphabetic list") == nullptr, c.leaves) << c.click;
    EXPECT_FALSE(cardShown(d)) << c.click;
    if (c.leaves) {
      EXPECT_NE(d.panelAt(430, 137), nullptr) << "menu again after " << c.click;
    } else {
      EXPECT_EQ(counter(d), "Page    2 of 113") << c.click;
      EXPECT_EQ(entry(d, 1, 1), label(76)) << c.click;
    }
  }
}

TEST_F(AlphabeticList, EveryOpeningStartsAgainOnPageTwo) {
  Dump d = run("click 108 11\nclick 160 60\nclick 50 28\ndump d\n").dumps.at(0);
  EXPECT_EQ(counter(d), "Page    2 of 113");
  EXPECT_EQ(entry(d, 15, 5), label(150));
}

TEST(AlphabeticListShortFile, MissingRecordsShowAsEmptyEntriesAndStillPage) {
  TempDir dir;
  dir.write("kincs.csv", database(80));
  ScenarioResult r = runScenario(
      dir.path(), std::string(kStart) + "dump d\nclick 150 11\ndump d\nclick 5 20\ndump d\n");
  ASSERT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_EQ(entry(r.dumps[0], 5, 1), label(80));
  EXPECT_EQ(r.dumps[0].consoleText(15 + 3 * 5, 5, 4), " () ");
  EXPECT_EQ(counter(r.dumps[1]), "Page    3 of 113");
  EXPECT_EQ(r.dumps[1].consoleText(15, 5, 4), " () ");
  const DumpPanel* card = r.dumps[2].panelAt(150, 200);
  ASSERT_NE(card, nullptr);
  const DumpText* ps = nullptr;
  for (const DumpText& t : card->texts)
    if (t.x == 90 && t.y == 175) ps = &t;
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->text, "insufficient data");
}

TEST(AlphabeticListMissingFile, ShowsEmptyEntriesAndKeepsWorking) {
  TempDir dir;  // no kincs.csv
  ScenarioResult r = runScenario(dir.path(), std::string(kStart) +
                                                 "click 138 11\nclick 5 14\nclick 135 60\n"
                                                 "click 160 60\ndump d\n");
  ASSERT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_NE(r.dumps[0].panelAt(430, 137), nullptr);
}

TEST(AlphabeticListSample, LastPageOfTheSampleDatabase) {
  ScenarioResult r = runScenario(sampleDir(), std::string(kStart) + "click 138 11\ndump d\n");
  ASSERT_EQ(r.exitCode, 0) << r.error;
  const Dump& d = r.dumps.at(0);
  EXPECT_EQ(counter(d), "Page  113 of 113");
  for (int c = 1; c <= 5; ++c) EXPECT_NE(d.consoleText(15, 30 * (c - 1) + 5, 1), " ") << c;
}

}  // namespace
}  // namespace ventrask::test
