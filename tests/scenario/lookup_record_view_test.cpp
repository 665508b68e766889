// The accession record view through the scripted front end: its texts, colours and fonts,
// the 1B/1R and T.Durum marks, the four buttons, the Source and Quality scores panels, the
// new-selection hint and its tidying, and the ways out (new search, new selection, menu).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/numeric_value.h"
#include "data/reference_data.h"
#include "scenario/harness.h"
#include "scenario/lookup_fixture.h"

namespace ventrask::test {
namespace {

// Drives the accession lookup by script and checks what each dump shows of a record: its texts and
// marks, the buttons, the Source and Quality scores panels and the ways back. open() types a
// prefix that only one record of the shared fixture matches, so the record view comes up without a
// hit list, and the rest of the script acts on that view. Expected citations are worked out from
// the loaded reference data by citationTexts() and citationLineCount(), which must follow the same
// length limits. The suite creates the data folder and the references once, before the first test,
// and each run reads that folder.
class LookupRecordView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dir_->write("kincs.csv", lookupFixture());
    // Loaded once for the expected citations, so the tests carry no copy of the citation texts.
    refs_ = new ReferenceData;
    refs_->load();
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete refs_;
  }

  // Searches for a name that has one hit (the record view at once), then runs more.
  static ScenarioResult open(std::string_view name, std::string_view more) {
    // The name must be the start of exactly one record's name, in the same case: "DURUM" finds
    // DURUM ONE but not HALF DURUM, and "BETA" finds BETA LINE but not "beta line" or "Beta
    // Mixed". With several hits the hit list would come first and the script would act on that.
    ScenarioResult r =
        runScenario(dir_->path(), std::string(kOpenLookup) + "type " + std::string(name) +
                                      "\nkey Enter\n" + std::string(more));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }

  // The printed lines of a reference's full citation, as the panel's text ops show them.
  static std::vector<std::string> citationTexts(int number) {
    // Entries count from 1; column 1 holds the reference number and column 3 the full citation.
    // The first entry with the number is used.
    for (int i = 1; i <= refs_->referenceCount(); ++i) {
      if (numericValue(refs_->reference(i, 1)) != number) continue;
      const std::string& f = refs_->reference(i, 3);
      std::vector<std::string> out;
      // Below 200 characters the citation is one text, and an empty one prints nothing at all.
      if (f.size() < 200) {
        if (!f.empty()) out.push_back(f);
      } else if (f.size() <= 400) {
        // The first piece takes 201 characters here, not 200: a citation of 300 splits into 201
        // and 99 with a blank text between them. At 200 or 201 characters there is no second
        // piece, but the blank text is still printed.
        out = {f.substr(0, 201), "     "};
        if (f.size() > 201) out.push_back(f.substr(201));
      } else {
        // Three pieces with a blank text after each of the first two: 450 characters give 200, 200
        // and 50.
        out = {f.substr(0, 200), "     ", f.substr(200, 200), "     ", f.substr(400)};
      }
      return out;
    }
    // A number without an entry prints nothing, though citationLineCount() still counts one line
    // for it.
    return {};
  }
  static int citationLineCount(int number) {
    for (int i = 1; i <= refs_->referenceCount(); ++i) {
      if (numericValue(refs_->reference(i, 1)) != number) continue;
      const std::size_t n = refs_->reference(i, 3).size();
      // Lines are counted by length, not by pieces printed: a citation of exactly 200 characters
      // has one piece but counts as two lines. The limits of 200 and 400 must stay the same as in
      // citationTexts().
      return n < 200 ? 1 : n <= 400 ? 2 : 3;
    }
    return 1;  // no entry: an empty citation still counts one line
  }

  static TempDir* dir_;
  static ReferenceData* refs_;
};
TempDir* LookupRecordView::dir_ = nullptr;
ReferenceData* LookupRecordView::refs_ = nullptr;

std::vector<std::string> textsOf(const DumpPanel& p) {
  std::vector<std::string> out;
  for (const DumpText& t : p.texts) out.push_back(t.text);
  return out;
}

TEST_F(LookupRecordView, DrawsTheRecordInItsFontsAndColours) {
  ScenarioResult r = open("DURUM", "dump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* p = recordPanel(d);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->w, 1020);
  EXPECT_EQ(p->h, 180);
  EXPECT_EQ(p->slots, "2");
  // The white box over the whole panel has to be the first op, since ops paint in order and it
  // would cover any text drawn before it.
  EXPECT_EQ(p->ops[0], "op box 0 0 1020 180 outline=ffffff fill=ffffff");

  const struct {
    int x, y, pt, style;
    const char* fg;
    const char* text;
  } expected[] = {
      {55, 45, 12, 1, "000000", "Origin:"},
      {50, 65, 14, 1, "000000", "HMW-GS"},
      {500, 65, 14, 1, "000000", "LMW-GS"},
      {50, 85, 12, 3, "000000", "GLU-A1:"},
      {50, 105, 12, 3, "000000", "GLU-B1:"},
      {50, 125, 12, 3, "000000", "GLU-D1:"},
      {500, 85, 12, 3, "000000", "GLU-A3:"},
      {500, 105, 12, 3, "000000", "GLU-B3:"},
      {500, 125, 12, 3, "000000", "GLU-D3:"},
      {150, 45, 12, 1, "0000ff", "Italy"},
      {170, 85, 12, 3, "0000ff", "a"},
      {170, 105, 12, 3, "0000ff", "b"},
      {170, 125, 12, 3, "0000ff", "-"},
      {670, 85, 12, 3, "0000ff", "a"},
      {670, 105, 12, 3, "0000ff", "j"},
      {670, 125, 12, 3, "0000ff", "-"},
      {230, 85, 12, 3, "ff0000", "1"},
      {230, 105, 12, 3, "ff0000", "7+8"},
      {710, 105, 12, 3, "ff0000", "1B/1R"},
      {690, 8, 12, 3, "ff0000", "T.Durum"},
      {845, 5, 14, 1, "000000", "            Source         "},
      {845, 55, 14, 1, "000000", "    Quality scores    "},
      {845, 105, 14, 1, "000000", "       New  search     "},
      {845, 155, 14, 1, "000000", "Back to main menu"},
  };
  for (const auto& e : expected) {
    // Looks at the last op at the position, as that is the one left visible.
    const DumpText* t = lastTextAt(*p, e.x, e.y);
    ASSERT_NE(t, nullptr) << e.text;
    EXPECT_EQ(t->text, e.text);
    EXPECT_EQ(t->face, "arial") << e.text;
    EXPECT_EQ(t->pt, e.pt) << e.text;
    EXPECT_EQ(t->style, e.style) << e.text;
    EXPECT_EQ(t->fg, e.fg) << e.text;
    EXPECT_EQ(t->bg, "ffffff") << e.text;
  }
  // Glu-D1 "-" has no row: no subunit text.
  const DumpText* d1 = lastTextAt(*p, 230, 125);
  // Either no op or an empty text passes, because both look the same on screen.
  EXPECT_TRUE(d1 == nullptr || d1->text.empty());

  for (int y1 : {2, 52, 102, 152}) {
    // Compares the raw op line, so position, outline and fill must all match: y1 = 52 gives "op
    // box 842 52 1015 82 outline=000000 fill=ffffff". Each box starts three units above and to the
    // left of its caption.
    const std::string box = "op box 842 " + std::to_string(y1) + " 1015 " +
                            std::to_string(y1 + 30) + " outline=000000 fill=ffffff";
    EXPECT_NE(std::find(p->ops.begin(), p->ops.end(), box), p->ops.end()) << box;
  }
  // Each button also has a four-row console frame with blocks on its two middle rows: top = 15
  // puts them on rows 16 and 17 and the lower corner on row 18. The scripts in these tests click
  // on such middle rows for the four buttons: 16, 20 or 21, 24 and 29.
  for (int top : {15, 19, 23, 27}) {
    EXPECT_EQ(d.cell(top, 141), U'╔') << top;
    EXPECT_EQ(d.cell(top + 1, 142), U'█') << top;
    EXPECT_EQ(d.cell(top + 2, 144), U'█') << top;
    EXPECT_EQ(d.cell(top + 3, 145), U'╝') << top;
    EXPECT_EQ(d.fgAt(top + 1, 142), 1) << top;
  }
  // One hit: no new-selection marker.
  EXPECT_EQ(d.cell(12, 142), U' ');
}

// The search pass reads on past its one hit, through several blocks of a long file: the
// record view, and the Source panel opened from it later, show the record found, not
// whatever the reader's buffer holds by then.
TEST(LookupRecordViewLongFile, ShowsTheOneHitFoundBeforeTheReaderMovedOn) {
  std::string bytes = lookupFixture();
  // The fillers follow DURUM ONE until the file reaches 300000 bytes. Their origin, alleles and
  // source count all differ from that record, so a view filled from a later record would show
  // "Argentina", "c" or a count of 1.
  for (int n = 1; bytes.size() < 300000; ++n)
    bytes += csvLine({"ZZ FILLER " + std::to_string(n), "Argentina", {"c", "c", "c", "c", "c", "c"},
                      1, {208}, "1.5", "2.5"});
  TempDir dir;
  dir.write("kincs.csv", bytes);
  ScenarioResult r = runScenario(
      dir.path(), std::string(kOpenLookup) + "type DURUM\nkey Enter\ndump a\nclick 150 16\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  const DumpPanel* p = recordPanel(r.dumps[0]);
  ASSERT_NE(p, nullptr);
  const struct {
    int x, y;
    const char* text;
  } expected[] = {{150, 45, "Italy"}, {170, 105, "b"}, {170, 125, "-"}, {670, 105, "j"}};
  // None of these values occurs in the same field of a filler record.
  for (const auto& e : expected) {
    const DumpText* t = lastTextAt(*p, e.x, e.y);
    ASSERT_NE(t, nullptr) << e.text;
    EXPECT_EQ(t->text, e.text);
  }
  EXPECT_EQ(r.dumps[1].consoleText(18, 1, 3), " 3 ");  // DURUM ONE's three sources
}

TEST_F(LookupRecordView, MarksCompareWholeFields) {
  // BETA LINE has "j/b" at Glu-B3, which contains "j" but is not equal to it. HALF DURUM has "-"
  // at Glu-D1 but "a" at Glu-D3, and one missing Glu-D locus is not enough for T.Durum.
  const struct {
    const char* name;
    bool oneBOneR, durum;
  } cases[] = {{"DURUM", true, true},
               {"BETA", false, false},
               {"HALF", false, false},
               {"BREAD", false, false}};
  for (const auto& c : cases) {
    ScenarioResult r = open(c.name, "dump a\n");
    ASSERT_EQ(r.dumps.size(), 1u) << r.error;
    const DumpPanel* p = recordPanel(r.dumps[0]);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->text("1B/1R") != nullptr, c.oneBOneR) << c.name;
    EXPECT_EQ(p->text("T.Durum") != nullptr, c.durum) << c.name;
  }
  // Alternatives and their joined subunits are shown as read.
  ScenarioResult r = open("BETA", "dump a\n");
  const DumpPanel* p = recordPanel(r.dumps[0]);
  EXPECT_EQ(lastTextAt(*p, 170, 85)->text, "a/c");
  // Each alternative gives its own part, in the order of the alleles: "a" gives "1" and "c" the
  // literal word "null".
  EXPECT_EQ(lastTextAt(*p, 230, 85)->text, "1/null");
  EXPECT_EQ(lastTextAt(*p, 670, 105)->text, "j/b");
}

TEST_F(LookupRecordView, SubunitsComeFromTheRecordShownOnly) {
  // DURUM ONE shows Glu-B1 "b" with its subunits; NOB1 LINE's Glu-B1 "zz" has no row.
  ScenarioResult r = open("DURUM", "dump a\nclick 150 24\ntype NOB1\nkey Enter\ndump b\n");
  // Both records are shown in one run, so subunits left over from the first would turn up in the
  // second.
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  EXPECT_EQ(lastTextAt(*recordPanel(r.dumps[0]), 230, 105)->text, "7+8");
  const DumpPanel* p = recordPanel(r.dumps[1]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(lastTextAt(*p, 170, 105)->text, "zz");
  const DumpText* b1 = lastTextAt(*p, 230, 105);
  // Fails if the "7+8" of DURUM ONE is still there.
  EXPECT_TRUE(b1 == nullptr || b1->text.empty());
  // Glu-A1 "a" has a row, so the second record's own subunits are looked up as well.
  EXPECT_EQ(lastTextAt(*p, 230, 85)->text, "1");
}

TEST_F(LookupRecordView, SourcePanelIsSizedByItsCitationLines) {
  // Sources 1, 141 and 32 (no entry has 32: nothing printed, one line counted).
  ScenarioResult r = open("DURUM", "click 150 16\ndump a\nkey x\ndump b\nkey x\ndump c\n");
  ASSERT_EQ(r.dumps.size(), 3u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* source = d.panelWithCaption("Source");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->x, 110);
  EXPECT_EQ(source->y, 400);
  EXPECT_EQ(source->w, 990);
  // The last 1 stands for source 32, which has no entry but still takes up a line.
  const int lines = citationLineCount(1) + citationLineCount(141) + 1;
  // Fifteen units a line and fifteen more: four lines would make a panel 75 high.
  EXPECT_EQ(source->h, 15 * lines + 15);
  EXPECT_EQ(source->slots, "3");
  // Citations print in slot order with nothing between two sources, so the lists are simply
  // joined; source 32 adds no text.
  std::vector<std::string> expected = citationTexts(1);
  for (const std::string& t : citationTexts(141)) expected.push_back(t);
  EXPECT_EQ(textsOf(*source), expected);
  ASSERT_FALSE(source->texts.empty());
  EXPECT_EQ(source->texts[0].x, 0);
  EXPECT_EQ(source->texts[0].y, 0);
  EXPECT_EQ(source->texts[0].face, "MS Sans Serif");
  EXPECT_EQ(source->texts[0].bg, "f0f0f0");
  EXPECT_TRUE(source->boxes.empty());

  // The count goes where the last console write left the cursor.
  EXPECT_EQ(d.consoleText(18, 1, 3), " 3 ");
  EXPECT_EQ(d.consoleText(50, 120, 23), "press any key to return");
  EXPECT_EQ(d.cell(49, 110), U'╔');
  EXPECT_EQ(d.cell(49, 151), U'╗');

  // A key closes it and erases the prompt (the frame stays); the next key acts on the last
  // click and opens it again.
  const Dump& closed = r.dumps[1];
  EXPECT_EQ(closed.panelWithCaption("Source"), nullptr);
  // Only the 23 characters of the prompt are blanked.
  EXPECT_EQ(closed.consoleText(50, 120, 23), std::string(23, ' '));
  EXPECT_EQ(closed.cell(49, 110), U'╔');
  EXPECT_NE(recordPanel(closed), nullptr);
  EXPECT_NE(r.dumps[2].panelWithCaption("Source"), nullptr);
}

// Counts of 9 and -2 read as 7 and 0: only the seven slots are ever printed.
TEST_F(LookupRecordView, SourceCountsOutsideTheSevenSlots) {
  const struct {
    const char* name;
    const char* count;
    int sources;
  } cases[] = {{"HALF", " 7 ", 7}, {"NEG", " 0 ", 0}, {"BREAD", " 0 ", 0}};
  for (const auto& c : cases) {
    ScenarioResult r = open(c.name, "click 150 16\ndump a\n");
    ASSERT_EQ(r.dumps.size(), 1u) << r.error;
    const DumpPanel* source = r.dumps[0].panelWithCaption("Source");
    ASSERT_NE(source, nullptr) << c.name;
    // The filled slots of HALF DURUM and NEG SOURCES all name reference 1, so one citation's line
    // count serves for each source. With no sources the panel still opens, 15 high.
    EXPECT_EQ(source->h, 15 * c.sources * citationLineCount(1) + 15) << c.name;
    // NEG SOURCES has seven filled slots but must print none of them: the count decides, not the
    // slots.
    EXPECT_EQ(source->texts.size(), c.sources * citationTexts(1).size()) << c.name;
    EXPECT_EQ(r.dumps[0].consoleText(18, 1, 3), c.count) << c.name;
  }
}

TEST_F(LookupRecordView, QualityScoresWithPssValues) {
  ScenarioResult r = open("DURUM", "click 150 20\ndump a\nkey x\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* p = d.panelWithCaption("Quality scores");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x, 110);
  EXPECT_EQ(p->y, 400);
  EXPECT_EQ(p->w, 990);
  EXPECT_EQ(p->h, 120);
  EXPECT_EQ(p->slots, "3");
  // The two scores are independent: this record has RMAX and EXT values but no Payne score, so the
  // notice stands beside "PS =" only.
  const struct {
    int x, y, pt;
    const char* text;
  } expected[] = {
      {10, 5, 14, "Payne-score (PS)[1]"},
      {235, 5, 14, "Protein Scoring System (PSS)[2] "},
      {55, 25, 12, "PS ="},
      {300, 25, 12, "RMAX      = "},
      {300, 55, 12, "EXT          = "},
      {345, 35, 8, "PSS"},
      {333, 60, 8, "PSS"},
      {2, 75, 8, "[1]"},
      {2, 105, 8, "[2]"},
      {90, 25, 10, "insufficient data"},
  };
  for (const auto& e : expected) {
    const DumpText* t = lastTextAt(*p, e.x, e.y);
    ASSERT_NE(t, nullptr) << e.text;
    EXPECT_EQ(t->text, e.text);
    EXPECT_EQ(t->face, "arial") << e.text;
    EXPECT_EQ(t->pt, e.pt) << e.text;
    EXPECT_EQ(t->style, 1) << e.text;
    EXPECT_EQ(t->fg, "000000") << e.text;
    EXPECT_EQ(t->bg, "f0f0f0") << e.text;
  }
  // The values are found by text, each with a space on both sides; their positions are not
  // checked.
  EXPECT_NE(p->text(" 7.5 "), nullptr);
  EXPECT_NE(p->text(" 3.25 "), nullptr);
  // The references in a new panel's font.
  const std::vector<std::string> first = citationTexts(141);
  // Must stop the test when reference 141 is missing, because first[0] is read below.
  ASSERT_FALSE(first.empty());
  const DumpText* ref1 = lastTextAt(*p, 20, 75);
  ASSERT_NE(ref1, nullptr);
  // Only the first piece of each citation is compared. The panel's [1] and [2] are references 141
  // and 208; 208 is not among DURUM ONE's sources, so the pair does not come from the record.
  EXPECT_EQ(ref1->text, first[0]);
  EXPECT_EQ(ref1->face, "MS Sans Serif");
  EXPECT_EQ(ref1->pt, 8);
  const DumpText* ref2 = lastTextAt(*p, 20, 105);
  ASSERT_NE(ref2, nullptr);
  EXPECT_EQ(ref2->text, citationTexts(208)[0]);

  EXPECT_EQ(d.consoleText(50, 120, 23), "press any key to return");
  EXPECT_EQ(r.dumps[1].panelWithCaption("Quality scores"), nullptr);
  EXPECT_EQ(r.dumps[1].consoleText(50, 120, 23), std::string(23, ' '));
}

TEST_F(LookupRecordView, QualityScoresWithAPayneScoreAndNoRmax) {
  // Row 21 is the other block row of the button that the test above clicks on row 20.
  ScenarioResult r = open("BREAD", "click 150 21\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const DumpPanel* p = r.dumps[0].panelWithCaption("Quality scores");
  ASSERT_NE(p, nullptr);
  const DumpText* ps = lastTextAt(*p, 90, 25);
  ASSERT_NE(ps, nullptr);
  // The score is framed by spaces and printed in 10 points, beside a caption of 12.
  EXPECT_EQ(ps->text, " 10 ");
  EXPECT_EQ(ps->pt, 10);
  const DumpText* rmax = lastTextAt(*p, 300, 25);
  ASSERT_NE(rmax, nullptr);
  // RMAX is "0", so the notice is the last text where the caption would stand. EXT is 5 and is
  // still shown, but its caption drops to 10 points and the "PSS" subscripts are gone.
  EXPECT_EQ(rmax->text, "insufficient data");
  EXPECT_EQ(rmax->pt, 10);
  const DumpText* ext = lastTextAt(*p, 300, 55);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->text, "EXT          = ");
  EXPECT_EQ(ext->pt, 10);
  EXPECT_NE(p->text(" 5 "), nullptr);
  EXPECT_EQ(p->text("PSS"), nullptr);
}

TEST_F(LookupRecordView, OneHitAcceptsAnyColumnAndIgnoresOtherRows) {
  // Rows 19, 22 and 25 are no button; column 5 of row 16 is the Source button's row.
  ScenarioResult r =
      open("DURUM", "click 150 19\nclick 150 22\nclick 150 25\ndump a\nclick 5 16\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  // The three clicks opened nothing: a Source or Quality scores panel would be a third one.
  EXPECT_EQ(r.dumps[0].panels.size(), 2u);
  EXPECT_NE(r.dumps[1].panelWithCaption("Source"), nullptr);
}

TEST_F(LookupRecordView, NewSearchAndBackToMenu) {
  ScenarioResult r =
      open("DURUM", "click 150 24\ndump a\ntype BREAD\nkey Enter\nclick 150 29\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u) << r.error;
  // After "New search" the search panel stays and the record panel goes. The rest of the script
  // then runs a second search, so the menu is reached from a view opened by that search.
  const Dump& search = r.dumps[0];
  EXPECT_EQ(recordPanel(search), nullptr);
  EXPECT_NE(searchPanel(search)->text("Allelic composition of an accession"), nullptr);
  EXPECT_EQ(search.consoleText(4, 10, 50), "Type the name of the accession then click on enter");
  // This cell held a block of the Source button while the record was shown.
  EXPECT_EQ(search.cell(16, 142), U' ');

  const Dump& menu = r.dumps[1];
  EXPECT_EQ(searchPanel(menu), nullptr);
  EXPECT_EQ(recordPanel(menu), nullptr);
  EXPECT_EQ(menu.panels.size(), 2u);
  EXPECT_NE(menu.panelWithText("Terminate program"), nullptr);
}

TEST_F(LookupRecordView, NewSelectionHintIsTidiedByTheNextClick) {
  // "AC" has 144 hits, so the hit list opens first and the click on row 19 picks its first entry,
  // AC 001. Only a record picked from a list of several gets the hint.
  ScenarioResult r =
      runScenario(dir_->path(), std::string(kOpenLookup) +
                                    "type AC\nkey Enter\nclick 10 19\ndump a\nclick 5 20\ndump b\n"
                                    "click 150 13\ndump c\n");
  ASSERT_EQ(r.dumps.size(), 3u) << r.error;
  const DumpPanel* hinted = searchPanel(r.dumps[0]);
  const DumpText* from = lastTextAt(*hinted, 850, 35);
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from->text, "New selection from");
  EXPECT_EQ(from->face, "calibri");
  EXPECT_EQ(from->pt, 14);
  EXPECT_EQ(from->style, 1);
  EXPECT_EQ(from->fg, "000000");
  const DumpText* count = lastTextAt(*hinted, 870, 60);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text, " 144 lines, found");
  // The hit-list captions were drawn over in white, in their own fonts.
  const DumpText* found = lastTextAt(*hinted, 850, 25);
  // Ops are added and not removed, so the earlier red caption is still in the list; the last op at
  // the position tells what is visible.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->text, " 144 lines found");
  EXPECT_EQ(found->fg, "ffffff");
  EXPECT_EQ(found->style, 5);
  // The picked record's name now stands where the typed search text was.
  EXPECT_EQ(lastTextAt(*hinted, 50, 55)->text, "AC 001");

  // A click left of column 139 only tidies: the search text back in black, the hint white.
  const Dump& tidied = r.dumps[1];
  const DumpPanel* search = searchPanel(tidied);
  const DumpText* name = lastTextAt(*search, 50, 55);
  // The typed text comes back, not the name of the record, although the record panel stays open.
  EXPECT_EQ(name->text, "AC");
  EXPECT_EQ(name->fg, "000000");
  EXPECT_EQ(lastTextAt(*search, 850, 35)->fg, "ffffff");
  EXPECT_EQ(lastTextAt(*search, 870, 60)->fg, "ffffff");
  EXPECT_EQ(tidied.panelWithCaption("Source"), nullptr);
  EXPECT_NE(recordPanel(tidied), nullptr);

  // Rows 12-14: page 1 of the hit list again, captions redrawn.
  const Dump& list = r.dumps[2];
  EXPECT_EQ(recordPanel(list), nullptr);
  // A page holds 36 hits, so 144 fill four pages exactly and no empty fifth page is counted.
  EXPECT_EQ(list.consoleText(8, 149, 12), "page 1 of 4 ");
  // The caption whitened for the hint is drawn in red once more.
  EXPECT_EQ(lastTextAt(*searchPanel(list), 850, 25)->fg, "ff0000");
}

TEST_F(LookupRecordView, NewSelectionAfterOneHitListsThatHit) {
  // A single hit skips the list on the way in, but row 13 still leads to it, and column 5 is
  // accepted as well.
  ScenarioResult r = open("DURUM", "click 5 13\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  EXPECT_EQ(recordPanel(d), nullptr);
  // The entry is 16 characters long, name and origin two spaces apart, and stands after 12 spaces:
  // 28 cells in all.
  EXPECT_EQ(d.consoleText(19, 4, 28), std::string(12, ' ') + "DURUM ONE  Italy");
  // The caption keeps the plural for a single hit.
  EXPECT_NE(searchPanel(d)->text(" 1 lines found"), nullptr);
}

}  // namespace
}  // namespace ventrask::test
