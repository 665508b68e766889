// The reference list through the scripted front end: 40 citations a page in stored order in
// a new panel's font, six pages, the page counter, and the rows its clicks are read by.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/reference_data.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// The key ends the start prompt and the click at column 50, row 40 picks the menu's list of
// references. run() puts this in front of each script, so a test's own steps begin on page 1 of
// the list.
constexpr std::string_view kOpenReferences = "key Space\nclick 50 40\n";

class ReferenceList : public ::testing::Test {
 protected:
  // Loaded once before the first test and then only read, so the tests can share it. pageTexts()
  // depends on it being loaded.
  static void SetUpTestSuite() {
    refs_ = new ReferenceData;
    refs_->load();
  }
  static void TearDownTestSuite() { delete refs_; }

  // A failed exit code is recorded with EXPECT, so the result still comes back to the caller. That
  // is why the tests assert the number of dumps before they index into them.
  static ScenarioResult run(std::string_view script) {
    ScenarioResult r = runScenario(dir_.path(), std::string(kOpenReferences) + std::string(script));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }

  // The non-empty texts printed for entries first..last, wrapped as the printer wraps.
  static std::vector<std::string> pageTexts(int first, int last) {
    // Three cases by length. Under 200 characters an entry stays whole, and an empty one prints
    // nothing. From 200 to 400 the first piece takes 201 characters, so an entry of 300 gives 201,
    // five blanks and 99. Above 400 the pieces are 200, 200 and the rest.
    std::vector<std::string> out;
    for (int k = first; k <= last; ++k) {
      const std::string& f = refs_->reference(k, 3);
      if (f.size() < 200) {
        if (!f.empty()) out.push_back(f);
      } else if (f.size() <= 400) {
        out.push_back(f.substr(0, 201));
        out.push_back("     ");
        // At 200 or 201 characters the first piece already holds the whole entry. The five blanks
        // are still expected after it, but no empty third text.
        if (f.size() > 201) out.push_back(f.substr(201));
      } else {
        // Here the cut is at 200, not 201. An entry of 450 gives pieces of 200, 200 and 50, with
        // the five blanks before the second and the third.
        for (const std::string& s : {f.substr(0, 200), std::string("     "), f.substr(200, 200),
                                     std::string("     "), f.substr(400)})
          out.push_back(s);
      }
    }
    return out;
  }

  static const DumpPanel* panel(const Dump& d) { return d.panelWithCaption("Source"); }
  // The panel has to be open in this dump, because the result of panel() is used without a null
  // test. The texts keep their drawing order, which the comparisons with pageTexts() rely on.
  static std::vector<std::string> texts(const Dump& d) {
    std::vector<std::string> out;
    for (const DumpText& t : panel(d)->texts) out.push_back(t.text);
    return out;
  }

  // One directory serves every run of the suite. No test writes to it.
  static TempDir dir_;
  static ReferenceData* refs_;
};
TempDir ReferenceList::dir_;
ReferenceData* ReferenceList::refs_ = nullptr;

TEST_F(ReferenceList, FirstPageInTheNewPanelsFont) {
  ScenarioResult r = run("dump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  const DumpPanel* p = panel(d);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x, 10);
  EXPECT_EQ(p->y, 10);
  EXPECT_EQ(p->w, 990);
  EXPECT_EQ(p->h, 700);
  EXPECT_EQ(p->slots, "2");
  // Comparing the whole vectors checks order, wrapping and the number of texts at once.
  EXPECT_EQ(texts(d), pageTexts(1, 40));
  ASSERT_FALSE(p->texts.empty());
  EXPECT_EQ(p->texts[0].x, 0);
  EXPECT_EQ(p->texts[0].y, 0);
  EXPECT_EQ(p->texts[0].face, "MS Sans Serif");
  EXPECT_EQ(p->texts[0].pt, 8);
  EXPECT_EQ(p->texts[0].fg, "000000");
  EXPECT_EQ(p->texts[0].bg, "f0f0f0");
  // Every line starts at x 0 (or after the five blanks of a continuation), one below another.
  for (std::size_t i = 1; i < p->texts.size(); ++i) {
    const DumpText& t = p->texts[i];
    if (t.x == 0) {
      EXPECT_GT(t.y, p->texts[i - 1].y) << i;
    }
  }

  // consoleText() and cell() take the row first, while a script's click gives the column first.
  EXPECT_EQ(d.consoleText(5, 130, 15), "Page  1  of  6 ");
  EXPECT_EQ(d.consoleText(10, 142, 14), "     back     ");
  EXPECT_EQ(d.consoleText(19, 142, 14), "     next     ");
  EXPECT_EQ(d.consoleText(34, 139, 13), "      back to");
  EXPECT_EQ(d.consoleText(35, 139, 14), "     main menu");
  EXPECT_EQ(d.fgAt(10, 147), 1);
  // The value is the top border row of a bullet. For 11 the frame runs from row 11 to row 14, with
  // the blocks on rows 12 and 13 between its corners.
  for (int top : {11, 20, 30}) {
    EXPECT_EQ(d.cell(top, 146), U'╔') << top;
    EXPECT_EQ(d.cell(top + 1, 147), U'█') << top;
    EXPECT_EQ(d.cell(top + 2, 149), U'█') << top;
    EXPECT_EQ(d.cell(top + 3, 150), U'╝') << top;
  }
}

// The page after each dump is 1, 1, 2, 3, 4, 2 and 6. After dump d the clicks on rows 17 and 11 go
// from 4 to 3 to 2, and the four clicks on row 25 then go from 2 to 6.
TEST_F(ReferenceList, PagesAndTheirClickRows) {
  // Previous on page 1 and rows 1-10 and 18 keep page 1; row 30 and row 19 page on; row 11
  // and row 17 page back; next on page 6 stays.
  ScenarioResult r =
      run("click 150 12\ndump a\nclick 150 5\nclick 150 18\ndump b\nclick 150 30\ndump c\n"
          "click 150 19\ndump p3\nclick 150 19\ndump d\nclick 150 17\nclick 150 11\ndump e\n"
          "click 150 25\nclick 150 25\nclick 150 25\nclick 150 25\ndump f\n");
  ASSERT_EQ(r.dumps.size(), 7u) << r.error;
  EXPECT_EQ(texts(r.dumps[0]), pageTexts(1, 40));
  // The white box must be the first operation, since a box drawn later would cover the page's
  // texts. It is 800 high, more than the panel's 700, so it wipes the full height.
  EXPECT_EQ(panel(r.dumps[0])->ops[0], "op box 0 0 990 800 outline=ffffff fill=ffffff");
  EXPECT_EQ(texts(r.dumps[1]), pageTexts(1, 40));
  EXPECT_EQ(r.dumps[2].consoleText(5, 130, 15), "Page  2  of  6 ");
  EXPECT_EQ(texts(r.dumps[2]), pageTexts(41, 80));
  EXPECT_EQ(r.dumps[3].consoleText(5, 130, 15), "Page  3  of  6 ");
  EXPECT_EQ(texts(r.dumps[3]), pageTexts(81, 120));
  EXPECT_EQ(r.dumps[4].consoleText(5, 130, 15), "Page  4  of  6 ");
  EXPECT_EQ(texts(r.dumps[5]), pageTexts(41, 80));
  EXPECT_EQ(r.dumps[6].consoleText(5, 130, 15), "Page  6  of  6 ");
  // Five full pages hold 5 x 40 = 200 entries, so the sixth begins at 201 and has the last 16.
  EXPECT_EQ(texts(r.dumps[6]), pageTexts(201, 216));
}

// The list's own panel must be gone, and the menu is recognised by its line for the reference
// list. The count of two rules out a panel left open beneath it.
TEST_F(ReferenceList, RowThirtyOneLeavesForTheMenu) {
  ScenarioResult r = run("click 150 31\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u) << r.error;
  const Dump& d = r.dumps[0];
  EXPECT_EQ(panel(d), nullptr);
  EXPECT_NE(d.panelWithText("          - list of references"), nullptr);
  EXPECT_EQ(d.panels.size(), 2u);
}

}  // namespace
}  // namespace ventrask::test
