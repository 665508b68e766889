// The line card opened from the alphabetic list: its texts, colours and fonts, the score
// block, the sources from y 230, its console back label and its click rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/line_database.h"
#include "data/reference_data.h"
#include "display/number_text.h"
#include "domain/payne_score.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// Runs the program on a generated 150-record file, opens the card of one record with scripted
// clicks and checks the panel ops and console cells of the dump. fixture() writes the kCards
// entries as records 76 to 81 between plain filler records, and open() turns the same kCards index
// into the row to click, so the order of kCards, the fixture and the click rows must change
// together. card() then picks the card's panel and at() a text in it, both by position. The data
// folder is written once and shared by the tests, while each open() is a run of its own.
struct CardRecord {
  std::string name, origin;
  std::array<std::string, 6> alleles;
  // Written as it stands, whatever refs holds, so a record can claim nine or minus three sources.
  int sourceCount;
  std::array<int, 7> refs;
  std::string rmax, ext;
};

// Records 76 onwards of the fixture: the first column of list page 2.
const std::vector<CardRecord> kCards = {
    {"Durum Line",
     "Italy",
     {"a", "b", "-", "a", "j", "-"},
     2,
     {1, 2, 0, 0, 0, 0, 0},
     "7.5",
     "3.25"},
    {"Bread Line", "Hungary", {"a", "b", "a", "b", "b", "a"}, 0, {}, "0", "5"},
    {"No Pss", "Hungary", {"b", "c", "d", "a", "a", "a"}, 0, {}, "0", "0"},
    {"Seven Sources", "Chile", {"a", "a", "a", "a", "a", "a"}, 7, {1, 1, 1, 1, 1, 1, 1}, "1", "1"},
    {"Nine Sources", "Chile", {"a", "a", "a", "a", "a", "a"}, 9, {1, 1, 1, 1, 1, 1, 1}, "1", "1"},
    {"Negative Sources",
     "Chile",
     {"a", "a", "a", "a", "a", "a"},
     -3,
     {1, 1, 1, 1, 1, 1, 1},
     "1",
     "1"},
};

std::string fixture() {
  std::string out;
  for (int n = 1; n <= 150; ++n) {
    // Records count from 1 and kCards from 0: record 78 takes kCards[2], "No Pss".
    if (n >= 76 && n < 76 + static_cast<int>(kCards.size())) {
      const CardRecord& c = kCards[n - 76];
      out += c.name + "," + c.origin;
      for (const std::string& a : c.alleles) out += "," + a;
      // Eighteen fields a line: name, origin, six alleles, the source count, seven reference
      // slots, RMAX and EXT. The filler lines have the same eighteen.
      out += ',' + std::to_string(c.sourceCount);
      for (int r : c.refs) out += ',' + std::to_string(r);
      out += "," + c.rmax + "," + c.ext + "\r\n";
    } else {
      out += "Line " + std::to_string(n) + ",C,a,b,a,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n";
    }
  }
  return out;
}

class LineCard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dir_->write("kincs.csv", fixture());
  }
  static void TearDownTestSuite() { delete dir_; }

  // Opens the card of kCards[i] and dumps; more script may follow.
  static ScenarioResult open(int i, std::string_view more = "") {
    // The card is chosen by row alone, three rows apart: 14 for kCards[0], 29 for kCards[5]. The
    // dump comes before the extra script, so dumps[0] shows the card just opened and the dumps of
    // more start at index 1.
    std::string script = "key a\nclick 50 28\nclick 5 " + std::to_string(14 + 3 * i) +
                         "\ndump d\n" + std::string(more);
    ScenarioResult r = runScenario(dir_->path(), script);
    // A fatal assertion cannot be used in a function that returns a value. After a malformed
    // script there are no dumps, and the callers' dumps.at(0) throws.
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }
  // The card has an empty caption, so its position identifies it. The reference points into d,
  // which must outlive it.
  static const DumpPanel& card(const Dump& d) {
    const DumpPanel* p = d.panelAt(150, 200);
    EXPECT_NE(p, nullptr);
    // Static, so that the returned reference stays valid after a failure; its empty op lists make
    // the later lookups give null instead of crashing.
    static DumpPanel none;
    return p ? *p : none;
  }
  static const DumpText* at(const DumpPanel& p, int x, int y) {
    // The first op at the exact position wins; a later one painted over it would not be seen.
    for (const DumpText& t : p.texts)
      if (t.x == x && t.y == y) return &t;
    return nullptr;
  }
  // Returns copies, so the result outlives the temporary dump that the callers pass in. The lowest
  // score text checked in these tests stands at y 210, above the limit of 230.
  static std::vector<DumpText> sourceTexts(const DumpPanel& p) {
    std::vector<DumpText> out;
    for (const DumpText& t : p.texts)
      if (t.y >= 230) out.push_back(t);
    return out;
  }
  static TempDir* dir_;
};
TempDir* LineCard::dir_ = nullptr;

void expectText(const DumpText* t, std::string_view text, int pt, int style, std::string_view fg,
                std::string_view bg) {
  // Leaves only this helper, so a missing text does not stop the caller's remaining checks.
  ASSERT_NE(t, nullptr) << text;
  EXPECT_EQ(t->text, text);
  EXPECT_EQ(t->face, "arial") << text;
  EXPECT_EQ(t->pt, pt) << text;
  EXPECT_EQ(t->style, style) << text;
  EXPECT_EQ(t->fg, fg) << text;
  EXPECT_EQ(t->bg, bg) << text;
}

TEST_F(LineCard, ShowsNameAllelesSubunitsMarksAndScores) {
  // The dump is copied out of the temporary result because p refers into it for the rest of the
  // test.
  Dump d = open(0).dumps.at(0);
  const DumpPanel& p = card(d);
  EXPECT_EQ(p.w, 1000);
  EXPECT_EQ(p.h, 300);
  EXPECT_EQ(p.caption, "");
  EXPECT_EQ(p.slots, "-");
  const std::string grey = "f0f0f0";
  expectText(at(p, 10, 10), "Durum Line", 20, 1, "000000", grey);
  expectText(at(p, 300, 20), "Italy", 14, 1, "000000", grey);
  expectText(at(p, 50, 55), "HMW-GS", 14, 1, "000000", grey);
  expectText(at(p, 500, 55), "LMW-GS", 14, 1, "000000", grey);
  const char* captions[] = {"GLU-A1:", "GLU-B1:", "GLU-D1:", "GLU-A3:", "GLU-B3:", "GLU-D3:"};
  for (int i = 0; i < 6; ++i) {
    // The first three loci form the left column and the others the right one: i = 4, GLU-B3, gives
    // x 500 and y 95, with its allele at x 670.
    int x = i < 3 ? 50 : 500, y = 75 + 20 * (i % 3);
    expectText(at(p, x, y), captions[i], 12, 3, "000000", grey);
    expectText(at(p, i < 3 ? 170 : 670, y), kCards[0].alleles[i], 12, 3, "0000ff", "ffffff");
  }
  // Durum Line has "j" at Glu-B3 and "-" at both Glu-D loci, so it gets both marks.
  expectText(at(p, 710, 195), "1B/1R", 12, 3, "ff0000", "ffffff");
  expectText(at(p, 690, 8), "T.Durum", 12, 3, "ff0000", "ffffff");
  expectText(at(p, 35, 155), "Payne-score", 12, 1, "ff0000", "ffffff");
  expectText(at(p, 255, 155), "Protein Scoring System (PSS)", 12, 1, "ff0000", "ffffff");
  expectText(at(p, 55, 175), "PS =", 12, 1, "ff0000", "ffffff");
  expectText(at(p, 300, 175), "RMAX      = ", 12, 1, "ff0000", "ffffff");
  expectText(at(p, 300, 205), "EXT          = ", 12, 1, "ff0000", "ffffff");
  // The two values are looked up by their text, so their positions are not checked.
  EXPECT_NE(p.text(numberText(7.5f) + " "), nullptr);
  EXPECT_NE(p.text(numberText(3.25f) + " "), nullptr);
  expectText(at(p, 345, 185), "PSS", 8, 1, "ff0000", "ffffff");
  expectText(at(p, 333, 210), "PSS", 8, 1, "ff0000", "ffffff");
  // The record view's reference marks and scores panel are not part of the card.
  EXPECT_EQ(p.textContaining("[1]"), nullptr);
  EXPECT_EQ(p.textContaining("[2]"), nullptr);
  EXPECT_EQ(d.panelWithCaption("Quality scores"), nullptr);
  EXPECT_EQ(d.panels.size(), 2u);  // the list's panel and the card
}

// The expected values come from payneScore itself: the test shows that the card displays its
// result, not that the calculation is right.
TEST_F(LineCard, ScoreAndSubunitsAreThoseOfThePayneCalculation) {
  ReferenceData refs;
  refs.load();
  // The other kCards entries all share the same alleles, "a" at each locus, and would add nothing
  // here.
  for (int i = 0; i < 3; ++i) {
    LineRecord rec;
    // Loci run from 1 to 6 in a LineRecord and from 0 to 5 in kCards.
    for (int l = 1; l <= 6; ++l) rec.alleles[l] = kCards[i].alleles[l - 1];
    PayneResult expected = payneScore(rec, refs);
    Dump d = open(i).dumps.at(0);
    const DumpPanel& p = card(d);
    const DumpText* score = at(p, 90, 175);
    ASSERT_NE(score, nullptr) << i;
    EXPECT_EQ(score->text,
              expected.valid() ? numberText(expected.score) + " " : "insufficient data")
        << i;
    EXPECT_EQ(score->pt, 10);
    EXPECT_EQ(score->fg, "ff0000");
    for (int l = 1; l <= 3; ++l) {
      const DumpText* s = at(p, 230, 75 + 20 * (l - 1));
      // A locus without subunits may have no text op or an empty one; both compare equal to an
      // empty string.
      EXPECT_EQ(s ? s->text : "", expected.subunits[l]) << i << " locus " << l;
    }
    // Neither mark: Glu-B3 is not "j", and a bread wheat's Glu-D loci are present.
    if (i > 0) {
      EXPECT_EQ(at(p, 710, 195), nullptr);
      EXPECT_EQ(at(p, 690, 8), nullptr);
    }
  }
}

TEST_F(LineCard, MissingPssValuesShowInsufficientDataAndNoSubscripts) {
  // Both results are kept in variables because the panel references below point into their dumps.
  ScenarioResult r1 = open(1), r2 = open(2);
  const DumpPanel& withExt = card(r1.dumps.at(0));
  // RMAX is "0" and EXT "5" here: the notice takes the place of the RMAX caption, and the EXT
  // caption shrinks from 12 to 10 points. With both "0", as in the second card, the EXT caption is
  // missing too.
  expectText(at(withExt, 300, 175), "insufficient data", 10, 1, "ff0000", "ffffff");
  expectText(at(withExt, 300, 205), "EXT          = ", 10, 1, "ff0000", "ffffff");
  EXPECT_EQ(withExt.text("PSS"), nullptr);
  const DumpPanel& none = card(r2.dumps.at(0));
  expectText(at(none, 300, 175), "insufficient data", 10, 1, "ff0000", "ffffff");
  EXPECT_EQ(at(none, 300, 205), nullptr);
}

TEST_F(LineCard, SourcesStartAtY230AndUseAtMostTheSevenSlots) {
  std::vector<DumpText> two = sourceTexts(card(open(0).dumps.at(0)));
  ASSERT_FALSE(two.empty());
  EXPECT_EQ(two[0].x, 0);
  EXPECT_EQ(two[0].y, 230);
  EXPECT_EQ(two[0].pt, 8);
  EXPECT_EQ(two[0].style, 1);
  EXPECT_EQ(two[0].fg, "000000");
  EXPECT_EQ(two[0].bg, "ffffff");
  EXPECT_TRUE(sourceTexts(card(open(1).dumps.at(0))).empty());  // no sources
  // All seven slots name reference 1. A count of 9 must print the same number of texts as 7, and a
  // negative count none.
  size_t seven = sourceTexts(card(open(3).dumps.at(0))).size();
  EXPECT_GT(seven, two.size());
  EXPECT_EQ(sourceTexts(card(open(4).dumps.at(0))).size(), seven);  // count 9
  EXPECT_TRUE(sourceTexts(card(open(5).dumps.at(0))).empty());      // count -3
}

TEST_F(LineCard, BackLabelSwapsWhileTheCardIsOpen) {
  ScenarioResult r = open(0, "click 129 60\ndump d\nclick 130 60\ndump d\n");
  // One dump from open() and two from the script passed to it.
  ASSERT_EQ(r.dumps.size(), 3u);
  const Dump& shown = r.dumps[0];
  EXPECT_EQ(shown.consoleText(30, 151, 13), "      back to");
  EXPECT_EQ(shown.consoleText(31, 151, 13), "      page 2 ");
  // Column 157 is the "b" of "back to": six spaces precede it from column 151.
  EXPECT_EQ(shown.fgAt(30, 157), 9);
  // The main menu label on rows 33 and 34 gives way to the card's label on rows 30 and 31; closing
  // the card swaps them back.
  EXPECT_EQ(shown.consoleText(33, 151, 15), std::string(15, ' '));
  EXPECT_EQ(shown.consoleText(34, 151, 15), std::string(15, ' '));
  EXPECT_EQ(shown.cell(36, 159), U'█');
  // Column 129 is ignored; column 130 closes the card.
  EXPECT_NE(r.dumps[1].panelAt(150, 200), nullptr);
  const Dump& closed = r.dumps[2];
  EXPECT_EQ(closed.panelAt(150, 200), nullptr);
  EXPECT_EQ(closed.consoleText(33, 151, 14), "       back to");
  EXPECT_EQ(closed.consoleText(34, 151, 15), "      main menu");
  EXPECT_EQ(closed.consoleText(30, 151, 15), std::string(15, ' '));
  EXPECT_EQ(closed.consoleText(31, 151, 15), std::string(15, ' '));
}

}  // namespace
}  // namespace ventrask::test
