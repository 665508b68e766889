// The allele catalogue through the scripted front end: the menu's row-only clicks, the six
// locus tables with their differences, Glu-B1's pages, citations found by number text.
#include <gtest/gtest.h>

#include <string>

#include "data/reference_data.h"
#include "display/number_text.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// The tests open the catalogue by script, click by row and compare the dumped panel and console
// with the reference tables, loaded separately through refs(). The menu and the tables share one
// panel, found by menuPanel(), so what is on show is told by its texts: a table has a title at
// (10, 1), the menu has "HMW-GS". The same row means different things in each state: 13 opens a
// table from the menu but does nothing inside one, and 41 leaves a table for the menu but leaves
// the menu for the main menu. The order of clicks in a script therefore matters.
constexpr std::string_view kStart = "key a\nclick 50 36\n";  // start prompt, then the catalogue
constexpr int kFreeColumn = 165;  // right of the menu panel, on every row

// Clicks at a column where no button is drawn, so a test that uses it passes only if the row alone
// decides.
std::string clickRow(int row) {
  return "click " + std::to_string(kFreeColumn) + " " + std::to_string(row) + "\n";
}

// Loaded on the first call and kept until the process ends, so references into the tables stay
// valid in every test.
const ReferenceData& refs() {
  static ReferenceData* r = [] {
    auto* data = new ReferenceData;
    data->load();
    return data;
  }();
  return *r;
}

class Catalogue : public ::testing::Test {
 protected:
  static ScenarioResult run(std::string_view script) {
    ScenarioResult r = runScenario(dir_.path(), std::string(kStart) + std::string(script));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r;
  }
  static const DumpPanel* menuPanel(const Dump& d) { return d.panelAt(300, 100); }
  // Returns the first text that starts exactly at (x, y), or null if there is none. The pointer
  // leads into the panel, so the dump must outlive it.
  static const DumpText* at(const DumpPanel& p, int x, int y) {
    for (const DumpText& t : p.texts)
      if (t.x == x && t.y == y) return &t;
    return nullptr;
  }
  // Counts table cells only: the title at y 1 and the headings at y 23 fall below the limit, and
  // the first table row stands at y 40.
  static int textsAtX(const DumpPanel& p, int x) {
    int n = 0;
    for (const DumpText& t : p.texts) n += t.x == x && t.y >= 40;
    return n;
  }
  // Missing kincs.csv and glu.txt: the catalogue reads only the embedded tables.
  static inline TempDir dir_;
};

TEST_F(Catalogue, FirstMenuIsDrawnOnTheNewPanelsBackground) {
  Dump d = run("dump d\n").dumps.at(0);
  const DumpPanel* strip = d.panelAt(10, 50);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->slots, "4");
  EXPECT_EQ(strip->w, 1300);
  EXPECT_EQ(strip->h, 45);
  const DumpText* title = strip->text("List of alleles appearing in lines");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 520);
  EXPECT_EQ(title->y, 10);
  EXPECT_EQ(title->pt, 18);
  EXPECT_EQ(title->bg, "f0f0f0");
  // No box has been filled yet, which fits the f0f0f0 behind the texts; once the menu is redrawn
  // they stand on ffffff instead.
  EXPECT_TRUE(strip->boxes.empty());

  const DumpPanel* menu = menuPanel(d);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->w, 970);
  EXPECT_EQ(menu->h, 610);
  EXPECT_EQ(d.target, menu->handle);
  struct Item {
    std::string text;
    int pt, style, x, y;
  };
  for (const Item& i : {Item{"HMW-GS", 24, 1, 800, 15}, Item{"GLU-A1", 12, 3, 830, 65},
                        Item{"GLU-B1", 12, 3, 830, 115}, Item{"GLU-D1", 12, 3, 830, 165},
                        Item{"LMW-GS", 24, 1, 800, 215}, Item{"GLU-A3", 12, 3, 830, 265},
                        Item{"GLU-B3", 12, 3, 830, 315}, Item{"GLU-D3", 12, 3, 830, 365},
                        Item{"Back to main menu", 24, 1, 670, 500}}) {
    const DumpText* t = menu->text(i.text);
    ASSERT_NE(t, nullptr) << i.text;
    EXPECT_EQ(t->x, i.x);
    EXPECT_EQ(t->y, i.y);
    EXPECT_EQ(t->pt, i.pt);
    EXPECT_EQ(t->style, i.style);
    EXPECT_EQ(t->fg, "000000");
    EXPECT_EQ(t->bg, "f0f0f0");
  }
  // The block lies one row below the frame's top, and that is the row that answers: top 12 gives
  // row 13, top 37 gives row 38. Row 12 itself opens nothing.
  for (int top : {12, 16, 20, 29, 33, 37}) {
    EXPECT_EQ(d.cell(top, 161), U'╔') << top;
    EXPECT_EQ(d.cell(top + 1, 162), U'█') << top;
    EXPECT_EQ(d.fgAt(top + 1, 162), 1) << top;
  }
  EXPECT_EQ(d.cell(50, 161), U'█');
  EXPECT_EQ(d.cell(51, 163), U'█');
}

TEST_F(Catalogue, MenuClicksAreReadByRowOnly) {
  struct Case {
    std::string click;
    std::string title;  // "" when the menu stays
  };
  // Rows 12 and 40 are the near misses: the first lies just above a button's row, the second is
  // the last row that does not leave the screen.
  const Case cases[] = {
      {"click 1 13\n", "GLU-1A  23 alleles"},  // far from the button
      {clickRow(13), "GLU-1A  23 alleles"},
      {clickRow(17), "GLU-1B  85 alleles"},
      {clickRow(21), "GLU-1D  23 alleles"},
      {clickRow(30), "GLU-3A  10 alleles"},
      {clickRow(34), "GLU-3B  13 alleles"},
      {clickRow(38), "GLU-3D  12 alleles"},
      {clickRow(12), ""},
      {clickRow(40), ""},
      {"click 1 1\n", ""},
  };
  for (const Case& c : cases) {
    Dump d = run(c.click + "dump d\n").dumps.at(0);
    const DumpPanel* menu = menuPanel(d);
    ASSERT_NE(menu, nullptr) << c.click;
    // A click that opens nothing is not without effect: the menu is drawn again, now on white, and
    // its buttons must still be there.
    if (c.title.empty()) {
      const DumpText* t = menu->text("HMW-GS");
      ASSERT_NE(t, nullptr) << c.click;
      EXPECT_EQ(t->bg, "ffffff") << "redrawn black on white after " << c.click;
      EXPECT_EQ(d.cell(13, 162), U'█');
      continue;
    }
    const DumpText* t = at(*menu, 10, 1);
    ASSERT_NE(t, nullptr) << c.click;
    EXPECT_EQ(t->text, c.title);
    EXPECT_EQ(t->pt, 14);
    EXPECT_EQ(t->style, 3);
    EXPECT_EQ(t->fg, "000000");
    EXPECT_EQ(t->bg, "ffffff");
    EXPECT_EQ(menu->text("HMW-GS"), nullptr);
    // The menu's markers are gone (white on white), the table's back button is there.
    EXPECT_EQ(d.cell(14, 161), U' ');
    EXPECT_EQ(d.cell(50, 161), U' ');
    EXPECT_EQ(d.cell(41, 162), U'█');
  }
}

TEST_F(Catalogue, EveryOpeningDrawsItsFirstMenuOnTheNewPanelsBackground) {
  // Open a table, leave it and the screen, then open the screen again.
  Dump d = run(clickRow(13) + clickRow(41) + clickRow(60) + "click 50 36\ndump d\n").dumps.at(0);
  const DumpPanel* menu = menuPanel(d);
  ASSERT_NE(menu, nullptr);
  // The menu shown after the table was on white; the missing box shows that this state does not
  // carry over to the next opening.
  EXPECT_TRUE(menu->boxes.empty());
  ASSERT_NE(menu->text("GLU-A1"), nullptr);
  EXPECT_EQ(menu->text("GLU-A1")->bg, "f0f0f0");
}

TEST_F(Catalogue, RowsAboveFortyLeaveToTheMainMenu) {
  for (int row : {41, 60}) {
    Dump d = run(clickRow(row) + "dump d\n").dumps.at(0);
    EXPECT_EQ(menuPanel(d), nullptr) << row;
    EXPECT_EQ(d.panelAt(10, 50), nullptr) << row;
    EXPECT_NE(d.panelAt(430, 137), nullptr) << row;
  }
}

TEST_F(Catalogue, TableLayoutAndCitationsFoundByNumberText) {
  // citationX is where the locus shows its citations. Where item5 is false, the other of the two
  // columns, 305 or 505, must stay empty; where it is true, that column is not checked. Locus 2 is
  // left out because its table is paged and has its own test.
  struct Case {
    int locus, clickRow, citationX;
    bool item5;
  };
  const Case cases[] = {{1, 13, 305, false},
                        {3, 21, 305, false},
                        {4, 30, 305, false},
                        {5, 34, 505, true},
                        {6, 38, 505, true}};
  for (const Case& c : cases) {
    Dump d = run(clickRow(c.clickRow) + "dump d\n").dumps.at(0);
    const DumpPanel& p = *menuPanel(d);
    for (auto [x, text] : {std::pair{15, "Allele"}, {100, "Subunit(s)"}, {220, "Found/standard"}}) {
      const DumpText* h = at(p, x, 23);
      ASSERT_NE(h, nullptr) << text;
      EXPECT_EQ(h->text, text);
      EXPECT_EQ(h->face, "calibri");
      EXPECT_EQ(h->pt, 10);
      EXPECT_EQ(h->style, 1);
    }
    int withCitation = 0;
    for (int i = 1; i <= refs().rowCount(c.locus); ++i) {
      // Row 1 stands at y 40 and row 23 at y 480.
      int y = 20 * i + 20;
      const DumpText* code = at(p, 25, y);
      ASSERT_NE(code, nullptr) << c.locus << " row " << i;
      EXPECT_EQ(code->text, refs().allele(c.locus, i, 1));
      EXPECT_EQ(code->pt, 8);
      EXPECT_EQ(code->style, 1);
      // An empty field has no text to look for, so the place is checked only when the table has a
      // value.
      const std::string& subunits = refs().allele(c.locus, i, 2);
      if (!subunits.empty()) {
        ASSERT_NE(at(p, 100, y), nullptr);
        EXPECT_EQ(at(p, 100, y)->text, subunits);
      }
      const std::string& cultivar = refs().allele(c.locus, i, 4);
      if (!cultivar.empty()) {
        ASSERT_NE(at(p, 150, y), nullptr);
        EXPECT_EQ(at(p, 150, y)->text, cultivar);
      }
      // The sixth field is matched against the references' number text. A result of 0 or less
      // means no match, and the row must then show no citation.
      int entry = refs().findReferenceText(refs().allele(c.locus, i, 6));
      const std::string cite = entry > 0 ? refs().reference(entry, 2) : "";
      const DumpText* shown = at(p, c.citationX, y);
      // A missing text counts as an empty string, so this one comparison covers rows with and
      // without a citation.
      EXPECT_EQ(shown ? shown->text : "", cite) << c.locus << " row " << i;
      withCitation += !cite.empty();
    }
    // If no number text were ever found, every expected citation would be empty and a screen
    // without citations would pass; at least one match rules that out.
    EXPECT_GT(withCitation, 0) << c.locus;
    int other = c.citationX == 305 ? 505 : 305;
    if (!c.item5) {
      EXPECT_EQ(textsAtX(p, other), 0) << c.locus;
    }
    EXPECT_EQ(d.consoleText(37, 161, 4), "back") << c.locus;
    EXPECT_EQ(d.fgAt(37, 161), 1);
  }
}

TEST_F(Catalogue, ACitationIsTheEntryWithThatNumberTextWhereverItStands) {
  // Glu-A1's first row cites "77"; the entry numbered "77" does not stand at position 77.
  ASSERT_EQ(refs().allele(1, 1, 6), "77");
  int entry = 0;
  for (int i = 1; i <= refs().referenceCount() && entry == 0; ++i)
    if (refs().reference(i, 1) == "77") entry = i;
  ASSERT_GT(entry, 0);
  // If the entry stood at position 77, a lookup by position would give the same citation and the
  // test could not tell the two apart.
  ASSERT_NE(entry, 77);
  // The result is kept in a variable because the panel and its texts are read from it in the lines
  // below.
  const ScenarioResult r = run(clickRow(13) + "dump d\n");
  const DumpText* cite = at(*menuPanel(r.dumps.at(0)), 305, 40);
  ASSERT_NE(cite, nullptr);
  EXPECT_EQ(cite->text, refs().reference(entry, 2));
  EXPECT_NE(cite->text, refs().reference(77, 2));
}

TEST_F(Catalogue, GluD1IsShownInTableOrderStartingWithAh) {
  const ScenarioResult r = run(clickRow(21) + "dump d\n");
  const DumpPanel& p = *menuPanel(r.dumps.at(0));
  ASSERT_NE(at(p, 25, 40), nullptr);
  EXPECT_EQ(at(p, 25, 40)->text, "ah");
  ASSERT_NE(at(p, 100, 40), nullptr);
  EXPECT_EQ(at(p, 100, 40)->text, "1.5+10");
}

TEST_F(Catalogue, OnlyRow41LeavesATable) {
  // Rows 11 and 21 page only the Glu-B1 table; here they are ignored like any other row.
  ScenarioResult r = run(clickRow(13) + "dump d\n" + "click 1 13\n" + clickRow(11) + clickRow(21) +
                         clickRow(40) + clickRow(42) + "dump d\n" + clickRow(41) + "dump d\n");
  ASSERT_EQ(r.dumps.size(), 3u);
  const DumpPanel& opened = *menuPanel(r.dumps[0]);
  const DumpPanel& waited = *menuPanel(r.dumps[1]);
  ASSERT_NE(at(waited, 10, 1), nullptr);
  EXPECT_EQ(at(waited, 10, 1)->text, "GLU-1A  23 alleles");
  EXPECT_EQ(waited.ops, opened.ops);  // nothing drawn again
  EXPECT_EQ(r.dumps[1].console, r.dumps[0].console);
  const Dump& back = r.dumps[2];
  const DumpPanel* menu = menuPanel(back);
  ASSERT_NE(menu, nullptr);
  // The title at (10, 1) belongs to the table, so its absence together with the menu's "GLU-A1"
  // shows that the table was cleared and not drawn over.
  EXPECT_EQ(at(*menu, 10, 1), nullptr);
  ASSERT_NE(menu->text("GLU-A1"), nullptr);
  EXPECT_EQ(menu->text("GLU-A1")->bg, "ffffff");
  ASSERT_FALSE(menu->boxes.empty());
  EXPECT_EQ(menu->boxes[0].x2, 1270);
  EXPECT_EQ(menu->boxes[0].y2, 550);
  // The table's back block at row 41 is gone, and the lowest menu button, at row 38, is back.
  EXPECT_EQ(back.cell(41, 162), U' ');
  EXPECT_EQ(back.cell(38, 162), U'█');
}

TEST_F(Catalogue, GluB1PagesWithUpAndDown) {
  // Up on page 1 is ignored; three downs reach page 4, a fourth is ignored; up goes back.
  ScenarioResult r = run(clickRow(17) + clickRow(11) + "dump d\n" + clickRow(21) + clickRow(21) +
                         clickRow(21) + clickRow(21) + clickRow(13) + "dump d\n" + clickRow(11) +
                         "dump d\n" + clickRow(41) + "dump d\n");
  ASSERT_EQ(r.dumps.size(), 4u);
  struct Expect {
    int page, firstRow, lines;
  };
  // 85 alleles at 25 a page make four pages: page 3 starts at row 2 * 25 + 1 = 51, and page 4 at
  // row 76 with 85 - 75 = 10 lines.
  const Expect expects[] = {{1, 1, 25}, {4, 76, 10}, {3, 51, 25}};
  for (int k = 0; k < 3; ++k) {
    const Dump& d = r.dumps[k];
    const DumpPanel& p = *menuPanel(d);
    const Expect& e = expects[k];
    ASSERT_NE(at(p, 10, 1), nullptr);
    EXPECT_EQ(at(p, 10, 1)->text, "GLU-1B  85 alleles");
    const DumpText* page = at(p, 400, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text, "Page " + numberText(e.page) + " of  4");
    EXPECT_EQ(page->pt, 14);
    EXPECT_EQ(page->style, 3);
    for (int line = 1; line <= 25; ++line) {
      const DumpText* code = at(p, 25, 20 * line + 20);
      if (line <= e.lines) {
        ASSERT_NE(code, nullptr) << e.page << " line " << line;
        EXPECT_EQ(code->text, refs().allele(2, e.firstRow + line - 1, 1));
      } else {
        EXPECT_EQ(code, nullptr) << e.page << " line " << line;
      }
    }
    // Each label stands two rows below the block that takes the click: 13 for 11, 23 for 21 and 43
    // for 41.
    EXPECT_EQ(d.consoleText(13, 162, 2), "up");
    EXPECT_EQ(d.consoleText(23, 162, 4), "down");
    EXPECT_EQ(d.consoleText(43, 162, 4), "back");
    EXPECT_EQ(d.cell(11, 162), U'█');
    EXPECT_EQ(d.cell(21, 162), U'█');
    EXPECT_EQ(d.cell(41, 162), U'█');
  }
  const Dump& menu = r.dumps[3];
  ASSERT_NE(menuPanel(menu)->text("HMW-GS"), nullptr);
  // Rows 13 and 21 are not in this list because the menu draws blocks of its own there.
  for (int row : {10, 11, 23, 40, 41, 42, 43})
    EXPECT_EQ(menu.consoleText(row, 161, 4), "    ") << row;
}

}  // namespace
}  // namespace ventrask::test
