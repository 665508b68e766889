// The accession search and its hit list through the scripted front end: the search panel
// and prompt, typed keys, the prefix and case rules, the outcomes (no hit, one, a list, too
// many), the paged list with its centred entries, selection and the clicks that select
// nothing. The empty search screen is compared with a golden dump (scenario/golden.h).
#include <gtest/gtest.h>

#include <string>

#include "scenario/golden.h"
#include "scenario/harness.h"
#include "scenario/lookup_fixture.h"

namespace ventrask::test {
namespace {

// A double-line frame of console characters from (top, left) to (bottom, right).
void expectFrame(const Dump& d, int top, int bottom, int left, int right) {
  EXPECT_EQ(d.cell(top, left), U'╔') << top << "," << left;
  EXPECT_EQ(d.cell(top, right), U'╗') << top << "," << right;
  for (int row = top + 1; row < bottom; ++row) {
    EXPECT_EQ(d.cell(row, left), U'║') << row << "," << left;
    EXPECT_EQ(d.cell(row, right), U'║') << row << "," << right;
  }
  EXPECT_EQ(d.cell(bottom, left), U'╚') << bottom << "," << left;
  EXPECT_EQ(d.cell(bottom, right), U'╝') << bottom << "," << right;
}

// A filled marker button (a frame four rows high, a block inside) whose top-left is (top, left).
void expectButton(const Dump& d, int top, int left) {
  EXPECT_EQ(d.cell(top, left), U'╔') << top << "," << left;
  EXPECT_EQ(d.cell(top + 1, left + 1), U'█') << top << "," << left;
  EXPECT_EQ(d.cell(top + 2, left + 3), U'█') << top << "," << left;
  EXPECT_EQ(d.cell(top + 3, left + 4), U'╝') << top << "," << left;
}

class LookupSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dir_->write("kincs.csv", lookupFixture());
  }
  static void TearDownTestSuite() { delete dir_; }

  static ScenarioResult run(std::string_view script) {
    ScenarioResult r = runScenario(dir_->path(), std::string(kOpenLookup) + std::string(script));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }
  static TempDir* dir_;
};
TempDir* LookupSearch::dir_ = nullptr;

TEST_F(LookupSearch, SearchScreenShowsTitleNameFieldAndPrompt) {
  ScenarioResult r = run("dump a\ntype ab\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  const Dump& d = r.dumps[0];
  // The panel with its title and name field, the prompt in its frame: a golden dump.
  EXPECT_TRUE(showsGolden(d, "accession_search"));
  EXPECT_EQ(d.consoleText(4, 10, 50), "Type the name of the accession then click on enter");
  EXPECT_FALSE(d.mouseOn);

  // Typed letters are upper-cased and drawn in blue; the prompt is gone after the first key.
  const Dump& typed = r.dumps[1];
  const DumpText* name = lastTextAt(*searchPanel(typed), 50, 55);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "AB");
  EXPECT_EQ(name->face, "calibri");
  EXPECT_EQ(name->pt, 14);
  EXPECT_EQ(name->style, 1);
  EXPECT_EQ(name->fg, "0000ff");
  EXPECT_EQ(typed.consoleText(4, 10, 50), std::string(50, ' '));
  EXPECT_EQ(typed.cell(3, 8), U' ');
}

TEST_F(LookupSearch, EveryKeyIsAppendedWithoutEditing) {
  ScenarioResult r = run("type a1\nkey Backspace\nkey Left\nkey /\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const DumpText* name = lastTextAt(*searchPanel(r.dumps[0]), 50, 55);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, std::string("A1\x08") + '\0' + "K/");
}

// The field is drawn again at every key; the dump shows what is visible: the last text only,
// however long the typing, clipped to the panel's width.
TEST_F(LookupSearch, ALongTypedNameLeavesOneTextInTheField) {
  const std::string typed(3000, 'q');
  ScenarioResult r = run("type " + typed + "\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const DumpPanel& p = *searchPanel(r.dumps[0]);
  int names = 0;
  for (const DumpText& t : p.texts) names += t.x == 50 && t.y == 55;
  EXPECT_EQ(names, 1);
  EXPECT_EQ(lastTextAt(p, 50, 55)->text, std::string(3000, 'Q'));
  EXPECT_LE(p.ops.size(), 5u) << "the panel keeps only what shows";
}

TEST_F(LookupSearch, OutcomesByHitCount) {
  const struct {
    const char* typed;
    int hits;  // 0: no hit; -1: too many; 1: the record view at once
  } cases[] = {{"SHORTERX", 0}, {"ZZ", 0},  {"SHORTE", 1}, {"beta", 1}, {"SHORT", 2},
               {"AA", 36},      {"AB", 37}, {"AC", 144},   {"AD", -1},  {"", -1}};
  for (const auto& c : cases) {
    const std::string typed = *c.typed ? std::string("type ") + c.typed + "\n" : "";
    ScenarioResult r = run(typed + "key Enter\ndump a\n");
    ASSERT_EQ(r.dumps.size(), 1u) << c.typed << r.error;
    const Dump& d = r.dumps[0];
    const DumpPanel* search = searchPanel(d);
    ASSERT_NE(search, nullptr) << c.typed;
    const bool noHit = search->text("No hit...") != nullptr;
    const bool tooMany = search->text("Too many hits. Add longer code, please") != nullptr;
    const bool record = recordPanel(d) != nullptr;
    EXPECT_EQ(noHit, c.hits == 0) << c.typed;
    EXPECT_EQ(tooMany, c.hits == -1) << c.typed;
    EXPECT_EQ(record, c.hits == 1) << c.typed;
    if (c.hits >= 2) {
      const DumpText* found = search->textContaining("lines found");
      ASSERT_NE(found, nullptr) << c.typed;
      EXPECT_EQ(found->text, ' ' + std::to_string(c.hits) + " lines found");
    }
  }
}

TEST_F(LookupSearch, LowerCaseTypingFindsOnlyTheUpperCaseName) {
  ScenarioResult r = run("type beta\nkey Enter\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const DumpPanel* rec = recordPanel(r.dumps[0]);
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->text("a/c"), nullptr);  // the alleles of "BETA LINE"
  // One hit: the name field keeps the typed text and no new-selection hint is drawn.
  const DumpPanel* search = searchPanel(r.dumps[0]);
  EXPECT_EQ(lastTextAt(*search, 50, 55)->text, "BETA\r");
  EXPECT_EQ(search->text("New selection from"), nullptr);
}

TEST_F(LookupSearch, HitListCaptionsAndPagingControls) {
  ScenarioResult r = run("type AC\nkey Enter\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* p = searchPanel(d);
  EXPECT_EQ(p->ops[0], "op box 0 0 1020 85 outline=ffffff fill=ffffff");
  const DumpText* found = p->text(" 144 lines found");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->x, 850);
  EXPECT_EQ(found->y, 25);
  EXPECT_EQ(found->face, "calibri");
  EXPECT_EQ(found->pt, 12);
  EXPECT_EQ(found->style, 5);
  EXPECT_EQ(found->fg, "ff0000");
  const DumpText* select = p->text(" Select");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->x, 870);
  EXPECT_EQ(select->y, 60);
  EXPECT_EQ(select->face, "arial");
  EXPECT_EQ(select->pt, 14);
  EXPECT_EQ(p->text("Allelic composition of an accession"), nullptr);

  EXPECT_EQ(d.consoleText(8, 149, 12), "page 1 of 4 ");
  EXPECT_EQ(d.consoleText(11, 145, 8), "previous");
  EXPECT_EQ(d.consoleText(15, 145, 8), "  next  ");
  EXPECT_EQ(d.fgAt(8, 149), 1);
  expectFrame(d, 7, 9, 147, 162);
  for (int top : {10, 14}) expectButton(d, top, 153);
  EXPECT_TRUE(d.mouseOn);
}

TEST_F(LookupSearch, EntriesStandInFramedColumnsOfTwelve) {
  ScenarioResult r = run("type AC\nkey Enter\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  // "AC 001  Chile" has 13 characters: 12 blanks, not 14.
  const struct {
    int n, row, column;
  } entries[] = {{1, 19, 4}, {12, 52, 4}, {13, 19, 64}, {24, 52, 64}, {25, 19, 124}, {36, 52, 124}};
  for (const auto& e : entries) {
    EXPECT_EQ(d.consoleText(e.row, e.column, 25),
              std::string(12, ' ') + numbered("AC ", e.n) + "  Chile")
        << e.n;
    EXPECT_EQ(d.fgAt(e.row, e.column + 12), 1);
    EXPECT_EQ(d.bgAt(e.row, e.column + 12), 15);
    expectFrame(d, e.row - 1, e.row + 1, e.column - 1, e.column + 40);
    EXPECT_EQ(d.fgAt(e.row - 1, e.column - 1), 8) << e.n;
  }
  EXPECT_EQ(d.cell(54, 3), U' ');  // no thirteenth row
}

TEST_F(LookupSearch, CentringRule) {
  ScenarioResult r = run("type CTR\nkey Enter\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  const struct {
    int row, blanks;
    std::string text;
  } entries[] = {{19, 12, "CTR123  I"},
                 {22, 4, "CTR" + std::string(23, 'X') + "  Chile"},
                 {25, 2, "CTR" + std::string(25, 'X') + "  Chile"},
                 {28, 0, "CTR" + std::string(30, 'X') + "  Chile"}};
  for (const auto& e : entries) {
    EXPECT_EQ(d.consoleText(e.row, 4, e.blanks + static_cast<int>(e.text.size())),
              std::string(e.blanks, ' ') + e.text)
        << e.text.size();
  }
  // One page: no paging controls.
  EXPECT_EQ(d.consoleText(8, 149, 12), std::string(12, ' '));
  EXPECT_EQ(d.cell(10, 153), U' ');
}

// Paging, clicks that neither page nor select, and a new search over an old list: the page
// the list is on after them, an entry shown where it should be, and no record opened.
TEST_F(LookupSearch, WhereTheHitListStandsAfterPagingAndClicks) {
  const std::string ac = "type AC\nkey Enter\n", next = "click 155 16\n", back = "click 155 11\n";
  const struct {
    const char* why;
    std::string script;
    const char* page;  // "" for a single page: no paging rows
    int row, column;
    const char* entry;
    int blankRow = 0;             // a row of the first group left empty on a short page
    const char* found = nullptr;  // the count the caption shows
  } cases[] = {
      {"next", ac + next, "page 2 of 4 ", 19, 16, "AC 037"},
      {"next, next, previous", ac + next + next + back, "page 2 of 4 ", 19, 16, "AC 037"},
      {"row 14, between the buttons", ac + next + "click 155 14\n", "page 2 of 4 ", 19, 16,
       "AC 037"},
      {"next past the last page", ac + next + next + next + next, "page 4 of 4 ", 52, 136,
       "AC 144"},
      {"previous from the last page", ac + next + next + next + back, "page 3 of 4 ", 19, 16,
       "AC 073"},
      {"rows 10-17 of a single page", "type AA\nkey Enter\n" + back + next, "", 19, 16, "AA 001"},
      {"next on page 2 of 2", "type AB\nkey Enter\n" + next + next, "page 2 of 2 ", 19, 16,
       "AB 037", 22},
      {"a smaller search after a larger one",
       ac + "click 10 19\nclick 150 23\ntype AB\nkey Enter\n" + next, "page 2 of 2 ", 19, 16,
       "AB 037", 22, " 37 lines found"},
  };
  for (const auto& c : cases) {
    ScenarioResult r = run(c.script + "dump a\n");
    ASSERT_EQ(r.dumps.size(), 1u) << c.why << r.error;
    const Dump& d = r.dumps[0];
    const std::string page = *c.page ? c.page : std::string(12, ' ');
    EXPECT_EQ(d.consoleText(8, 149, 12), page) << c.why;
    EXPECT_EQ(d.consoleText(c.row, c.column, 6), c.entry) << c.why;
    if (c.blankRow) {
      EXPECT_EQ(d.consoleText(c.blankRow, 4, 40), std::string(40, ' ')) << c.why;
    }
    if (c.found) {
      EXPECT_NE(searchPanel(d)->text(c.found), nullptr) << c.why;
    }
    EXPECT_EQ(recordPanel(d), nullptr) << c.why;
  }
}

TEST_F(LookupSearch, ClicksOnNoDrawnEntryAreIgnored) {
  // Page 2 of AB holds one entry: its second row, the other groups, rows above and below
  // the entries, and an ESC before any click all select nothing.
  ScenarioResult r =
      run("type AB\nkey Enter\nkey Esc\nclick 155 16\nclick 10 22\nclick 70 19\nclick 130 19\n"
          "click 10 17\nclick 10 54\ndump a\nclick 50 19\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  EXPECT_EQ(recordPanel(r.dumps[0]), nullptr);
  EXPECT_EQ(r.dumps[0].consoleText(8, 149, 12), "page 2 of 2 ");
  // A click between the groups takes the group drawn last: entry 1 of page 2 was at col 4.
  const DumpPanel* rec = recordPanel(r.dumps[1]);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(lastTextAt(*searchPanel(r.dumps[1]), 50, 55)->text, "AB 037");
}

TEST_F(LookupSearch, SelectionShowsTheNameAndTheNewSelectionMarker) {
  ScenarioResult r = run("type AC\nkey Enter\nclick 155 16\nclick 70 22\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* search = searchPanel(d);
  const DumpText* name = lastTextAt(*search, 50, 55);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "AC 050");  // 36 + 12 + 2
  EXPECT_EQ(name->fg, "ff0000");
  EXPECT_EQ(name->face, "calibri");
  EXPECT_EQ(name->pt, 14);
  // The list is gone; the new-selection marker stands at rows 11-14.
  EXPECT_EQ(d.consoleText(22, 76, 6), "      ");
  expectButton(d, 11, 141);
  EXPECT_NE(recordPanel(d), nullptr);
}

TEST_F(LookupSearch, TooManyHitsWaitsForAKeyThenSearchesAgain) {
  ScenarioResult r = run("type A\nkey Enter\ndump a\nclick 150 50\nkey x\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpText* t = searchPanel(d)->text("Too many hits. Add longer code, please");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 150);
  EXPECT_EQ(t->y, 55);
  EXPECT_EQ(t->face, "calibri");
  EXPECT_EQ(t->pt, 14);
  EXPECT_EQ(t->style, 1);
  EXPECT_EQ(t->fg, "ff0000");
  EXPECT_EQ(d.consoleText(65, 120, 23), "press any key to return");
  expectFrame(d, 64, 66, 118, 144);
  // The mouse is off, so the click is no key; "x" returns to the search screen.
  const Dump& again = r.dumps[1];
  EXPECT_EQ(again.consoleText(4, 10, 50), "Type the name of the accession then click on enter");
  EXPECT_NE(searchPanel(again)->text("Allelic composition of an accession"), nullptr);
  EXPECT_EQ(searchPanel(again)->text("Too many hits. Add longer code, please"), nullptr);
}

TEST_F(LookupSearch, NoHitScreenButtonsLineUpWithTheirClickRows) {
  ScenarioResult r =
      run("type ZZ\nkey Enter\ndump a\nclick 5 9\nclick 150 7\nclick 150 16\ndump b\n"
          "click 150 9\ndump c\n");
  ASSERT_EQ(r.dumps.size(), 3u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* p = searchPanel(d);
  const DumpText* msg = p->text("No hit...");
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->fg, "ff0000");
  EXPECT_EQ(msg->face, "arial");
  EXPECT_EQ(msg->pt, 14);
  EXPECT_LT(msg->y + 20, 85);  // inside the visible panel
  const DumpText* newSearch = p->text("       New  search     ");
  const DumpText* back = p->text("Back to main menu");
  ASSERT_NE(newSearch, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(newSearch->x, 845);
  EXPECT_EQ(newSearch->y, 10);
  EXPECT_EQ(back->y, 55);
  EXPECT_EQ(newSearch->fg, "000000");
  bool boxAroundEach[2] = {false, false};
  for (const DumpBox& b : p->boxes) {
    if (b.fill != "none" || b.outline != "000000" || b.x1 != 842 || b.x2 != 1015) continue;
    if (b.y1 < 10 && b.y2 > 30) boxAroundEach[0] = true;
    if (b.y1 < 55 && b.y2 > 75 && b.y2 <= 85) boxAroundEach[1] = true;
  }
  EXPECT_TRUE(boxAroundEach[0]);
  EXPECT_TRUE(boxAroundEach[1]);
  for (int top : {8, 12}) expectButton(d, top, 141);
  // Left of column 139, row 7 and row 16 change nothing.
  EXPECT_NE(searchPanel(r.dumps[1])->text("No hit..."), nullptr);
  // Rows 8-11 search again.
  const Dump& again = r.dumps[2];
  EXPECT_EQ(again.consoleText(4, 10, 50), "Type the name of the accession then click on enter");
  EXPECT_EQ(searchPanel(again)->text("No hit..."), nullptr);
  EXPECT_EQ(again.cell(9, 142), U' ');
}

TEST_F(LookupSearch, NoHitBackToMainMenuClosesTheSearchPanel) {
  ScenarioResult r = run("type ZZ\nkey Enter\nclick 150 13\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  EXPECT_EQ(searchPanel(d), nullptr);
  EXPECT_NE(d.panelWithText("Allelic composition of an accession"), nullptr);  // menu line 2
  EXPECT_EQ(d.panels.size(), 2u);
}

TEST(LookupMissingFile, EnterAloneIsTooManyAndAnyTextNoHit) {
  TempDir empty;
  ScenarioResult r =
      runScenario(empty.path(), std::string(kOpenLookup) +
                                    "key Enter\ndump a\nkey x\ntype Q\nkey Enter\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  EXPECT_NE(searchPanel(r.dumps[0])->text("Too many hits. Add longer code, please"), nullptr);
  EXPECT_NE(searchPanel(r.dumps[1])->text("No hit..."), nullptr);
}

// Typed keys are characters and the file's names Windows-1252 (Ü is 0xDC there; 0x9A, Ü's
// byte in the console's code page, is š): typing MÜLLER finds the line named so, not the one
// whose byte matches the console's.
TEST(LookupTypedLetters, NonAsciiLettersMatchTheFilesNames) {
  TempDir dir;
  dir.write("kincs.csv", csvLine({"M\xdcLLER", "Germany"}) + csvLine({"M\x9aLLER", "Czechia"}) +
                             csvLine({"M\xfcLLER", "Austria"}));
  ScenarioResult r =
      runScenario(dir.path(), std::string(kOpenLookup) + "type MÜLLER\nkey Enter\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const DumpPanel* rec = recordPanel(r.dumps[0]);
  ASSERT_NE(rec, nullptr) << "no single hit";
  EXPECT_NE(rec->text("Germany"), nullptr);
  EXPECT_EQ(rec->text("Czechia"), nullptr);
  // The name field shows the letters typed, not the glyphs of their console bytes.
  EXPECT_EQ(lastTextAt(*searchPanel(r.dumps[0]), 50, 55)->text, "MÜLLER\r");
}

// Lower-case accented letters are upper-cased like a to z, so they find the names in capitals
// (Windows-1252: Á 0xC1, Ú 0xDA, Š 0x8A, Ž 0x8E, Œ 0x8C, Ÿ 0x9F); ß has no capital and stays.
TEST(LookupTypedLetters, AccentedLettersAreUpperCasedToo) {
  TempDir dir;
  dir.write("kincs.csv", csvLine({"B\xc1NK\xdaTI 1201", "Hungary"}) +
                             csvLine({"B\xc1NK\xdaTI 1205", "Hungary"}) +
                             csvLine({"BANKUTI", "Chile"}) + csvLine({"\x8aIROK\xc1", "Slovakia"}) +
                             csvLine({"\x8eITN\xc1", "Czechia"}) + csvLine({"\x8cUVRE", "France"}) +
                             csvLine({"\x9fVES", "France"}) + csvLine({"STRA\xdf" "E", "Germany"}));
  const struct {
    const char* typed;
    const char* found;  // the origin of the one line found, or "2" for the two BÁNKÚTI lines
    const char* field;  // the name field as typed, upper-cased
  } cases[] = {
      {"bá", "2", "BÁ"},         {"bánkúti 1201", "Hungary", "BÁNKÚTI 1201"},
      {"širo", "Slovakia", "ŠIRO"}, {"žit", "Czechia", "ŽIT"},
      {"œuv", "France", "ŒUV"},   {"ÿ", "France", "Ÿ"},
      {"straße", "Germany", "STRAßE"},
  };
  for (const auto& c : cases) {
    ScenarioResult r = runScenario(
        dir.path(), std::string(kOpenLookup) + "type " + c.typed + "\nkey Enter\ndump a\n");
    ASSERT_EQ(r.dumps.size(), 1u) << c.typed << r.error;
    const DumpPanel* search = searchPanel(r.dumps[0]);
    ASSERT_NE(search, nullptr) << c.typed;
    if (std::string_view(c.found) == "2") {
      const DumpText* found = search->textContaining("lines found");
      ASSERT_NE(found, nullptr) << c.typed;
      EXPECT_EQ(found->text, " 2 lines found") << c.typed;
      continue;
    }
    const DumpPanel* rec = recordPanel(r.dumps[0]);
    ASSERT_NE(rec, nullptr) << c.typed << ": no single hit";
    EXPECT_NE(rec->text(c.found), nullptr) << c.typed;
    EXPECT_EQ(lastTextAt(*search, 50, 55)->text, std::string(c.field) + "\r") << c.typed;
  }
}

}  // namespace
}  // namespace ventrask::test
