// The allele selection screen: its panels and bullets, the click rows, typing an allele, and
// the selection kept across visits but emptied after a result list.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "data/reference_data.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// Start prompt, then menu line 3 (the allele search).
constexpr std::string_view kOpenSearch = "key Space\nclick 50 20\n";

// Found by its position, so the result is null when the screen is not showing. Tests use that null
// to tell that the program has left for the menu.
const DumpPanel* selectionPanel(const Dump& d) {
  return d.panelAt(300, 100);
}
// Present when the screen is entered from the menu and gone once a click has been taken, also
// after a return from a result list. Its absence therefore tells a redrawn screen from a newly
// entered one.
const DumpPanel* titleStrip(const Dump& d) {
  return d.panelAt(70, 50);
}

// The last text printed at a position (a text printed over another keeps both).
const DumpText* textAt(const DumpPanel& panel, int x, int y) {
  // The loop runs to the end without a break so that a later text replaces an earlier one. The
  // pointer leads into the panel's own list, so it is good only while the dump lives.
  const DumpText* found = nullptr;
  for (const DumpText& t : panel.texts)
    if (t.x == x && t.y == y) found = &t;
  return found;
}

// Each run gets a directory of its own with no data file in it, so names typed in one run cannot
// show up in another.
ScenarioResult run(std::string_view steps) {
  TempDir dir;
  return runScenario(dir.path(), std::string(kOpenSearch) + std::string(steps));
}

// A selection line of the console from column 15 up to the frame's right border in column 29.
std::string selectedLine(std::string_view locus, std::string_view name) {
  // The prefix such as "GLU-B1: " takes 8 of the 14 cells, which leaves 6 for the name. "N-12" is
  // thus followed by two blanks. The border is added after the resize because it is several bytes
  // long in UTF-8 and would upset the count.
  std::string line = "GLU-" + std::string(locus) + ": " + std::string(name);
  line.resize(14, ' ');
  return line + "║";
}

// The dump is taken before any click on the screen, the one moment at which the title strip and
// the bullets are there together.
TEST(AlleleSelection, DrawsTitleSelectionPanelAndBullets) {
  ScenarioResult result = run("dump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const Dump& d = result.dumps[0];

  const DumpPanel* title = titleStrip(d);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->w, 1200);
  EXPECT_EQ(title->h, 40);
  const DumpText* heading = title->text("Searching to find accessions with certain alleles");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->x, 225);
  EXPECT_EQ(heading->y, 2);
  EXPECT_EQ(heading->pt, 26);
  EXPECT_EQ(heading->style, 1);

  const DumpPanel* panel = selectionPanel(d);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->w, 770);
  EXPECT_EQ(panel->h, 650);
  EXPECT_EQ(panel->slots, "1");
  struct Label {
    const char* text;
    int x, y, pt, style;
  };
  // Each label is found by its exact text and then checked for place and font. The three lower
  // locus labels lie 200 below the upper three, 65 against 265 for example, and so do the two
  // group headings.
  for (const Label& l :
       {Label{"GLU-A1", 700, 65, 12, 3}, Label{"GLU-B1", 700, 115, 12, 3},
        Label{"GLU-D1", 700, 165, 12, 3}, Label{"GLU-A3", 700, 265, 12, 3},
        Label{"GLU-B3", 700, 315, 12, 3}, Label{"GLU-D3", 700, 365, 12, 3},
        Label{"HMW-GS", 570, 15, 24, 1}, Label{"LMW-GS", 570, 215, 24, 1},
        Label{"Start searching", 515, 435, 24, 1}, Label{"Back to main menu", 450, 500, 24, 1}}) {
    const DumpText* t = panel->text(l.text);
    ASSERT_NE(t, nullptr) << l.text;
    EXPECT_EQ(t->x, l.x) << l.text;
    EXPECT_EQ(t->y, l.y) << l.text;
    EXPECT_EQ(t->face, "arial") << l.text;
    EXPECT_EQ(t->pt, l.pt) << l.text;
    EXPECT_EQ(t->style, l.style) << l.text;
  }
  // Looked up by a part of its text, so the test pins the place and font of the heading line but
  // not its full wording.
  const DumpText* header = panel->textContaining("Glu1A");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->x, 5);
  EXPECT_EQ(header->y, 15);
  EXPECT_EQ(header->pt, 8);
  EXPECT_EQ(header->style, 5);

  EXPECT_EQ(d.consoleText(11, 5, 23), "Select from the bullets");
  EXPECT_EQ(d.consoleText(15, 4, 10), " Selected:");
  EXPECT_EQ(d.cell(10, 3), U'╔');
  EXPECT_EQ(d.cell(22, 3), U'╚');
  EXPECT_EQ(d.cell(22, 29), U'╝');
  // This is the order of the selection lines from row 16 down: index 4 is B3 on row 20.
  const char* loci[] = {"A1", "B1", "D1", "A3", "B3", "D3"};
  // An empty name must still leave the blanks and the right border in place, so the full 15 cells
  // are compared.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d.consoleText(16 + k, 15, 15), selectedLine(loci[k], ""));
  EXPECT_EQ(d.fgAt(16, 15), 1);
  // Locus bullets: inner rows 13, 17, 21, 30, 34, 38, blocks in columns 137-138.
  for (int row : {13, 17, 21, 30, 34, 38}) {
    // The value is the bullet's inner row, the one that takes the click. The frame's corner lies
    // one row above and one column to the left, at row 12 and column 136 for row 13.
    EXPECT_EQ(d.cell(row, 137), U'█') << row;
    EXPECT_EQ(d.cell(row, 138), U'█') << row;
    EXPECT_EQ(d.cell(row - 1, 136), U'╔') << row;
  }
  // Start and back bullets: blocks in columns 136-138.
  for (int row : {44, 45, 50, 51}) EXPECT_EQ(d.cell(row, 136), U'█') << row;
}

// The expected codes come from the reference data itself, so the test checks where a code is drawn
// and not a second copy of the catalogue.
TEST(AlleleSelection, ReferenceColumnsShowEveryCatalogueCode) {
  ReferenceData refs;
  refs.load();
  ScenarioResult result = run("dump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const DumpPanel* panel = selectionPanel(result.dumps[0]);
  ASSERT_NE(panel, nullptr);
  // The first row is at y 30 and each further one 20 lower, so row 23 is at 30 + 22 x 20 = 470.
  // Locus 2 is split after 29 rows: row 30 starts again at y 30 in x 115 and row 59 in x 160,
  // which puts row 85 at 30 + 26 x 20 = 550.
  struct Place {
    int locus, row, x, y;
  };
  for (const Place& p : {Place{1, 1, 10, 30}, Place{1, 23, 10, 470}, Place{2, 1, 80, 30},
                         Place{2, 29, 80, 590}, Place{2, 30, 115, 30}, Place{2, 58, 115, 590},
                         Place{2, 59, 160, 30}, Place{2, 85, 160, 550}, Place{3, 23, 230, 470},
                         Place{4, 10, 300, 210}, Place{5, 13, 370, 270}, Place{6, 12, 450, 250}}) {
    SCOPED_TRACE(std::to_string(p.locus) + "/" + std::to_string(p.row));
    // Looked up by position, as the same code may stand under more than one locus.
    const DumpText* t = textAt(*panel, p.x, p.y);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, refs.allele(p.locus, p.row, 1));
    EXPECT_EQ(t->face, "arial");
    EXPECT_EQ(t->pt, 10);
    EXPECT_EQ(t->style, 1);
    EXPECT_EQ(t->fg, "000000");
  }
}

// The entry box, the typed text and the red column of each locus.
TEST(AlleleSelection, EntryOfEachLocus) {
  // The typed text starts 5 below the top of its box, 66 for a box at 61. Within each group of
  // three the boxes are 52 apart.
  struct Case {
    int row;
    int boxTop, textY, columnX;
    // Typed text is black except for the last locus, where it is expected in red.
    const char* textColour;
  };
  const Case cases[] = {
      {13, 61, 66, 10, "000000"},    {17, 113, 118, 80, "000000"},  {21, 165, 170, 230, "000000"},
      {30, 262, 267, 300, "000000"}, {34, 314, 319, 370, "000000"}, {38, 366, 371, 450, "ff0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // No Enter follows the typing, so the dump catches the entry while it is still open, with box,
    // text and prompt on screen.
    ScenarioResult result = run("click 137 " + std::to_string(c.row) + "\ntype x1\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    EXPECT_EQ(titleStrip(d), nullptr);  // gone at the first click
    const DumpPanel* panel = selectionPanel(d);
    ASSERT_NE(panel, nullptr);

    // The panel may hold other boxes, so the loop looks for the one with these four edges. The
    // flag makes the test fail if none matches, which the colour checks inside the loop could not
    // do.
    bool boxed = false;
    for (const DumpBox& b : panel->boxes)
      if (b.x1 == 595 && b.y1 == c.boxTop && b.x2 == 695 && b.y2 == c.boxTop + 30) {
        boxed = true;
        EXPECT_EQ(b.outline, "ff0000");
        EXPECT_EQ(b.fill, "ffffff");
      }
    EXPECT_TRUE(boxed);
    const DumpText* typed = textAt(*panel, 650, c.textY);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text, "x1");
    EXPECT_EQ(typed->face, "calibri");
    EXPECT_EQ(typed->pt, 14);
    EXPECT_EQ(typed->style, 1);
    EXPECT_EQ(typed->fg, c.textColour);

    // The chosen column is red, the others black.
    int red = 0;
    for (const DumpText& t : panel->texts) {
      // Keeps only the red catalogue codes. The typed text is left out by its face and size, which
      // matters for row 38, where it is red too.
      if (t.face != "arial" || t.pt != 10 || t.fg != "ff0000") continue;
      ++red;
      // The locus at x 80 is spread over three columns, and all of them count as chosen. A red
      // code at any other x fails, which is how the other columns are shown to be black.
      if (c.columnX == 80)
        EXPECT_TRUE(t.x == 80 || t.x == 115 || t.x == 160) << t.x;
      else
        EXPECT_EQ(t.x, c.columnX);
    }
    // Without this the test would pass with no red code at all, since the loop would have nothing
    // to check.
    EXPECT_GT(red, 0);

    // The console holds the prompt and the clicked bullet alone.
    EXPECT_EQ(d.cell(2, 4), U'╔');
    EXPECT_EQ(d.cell(2, 57), U'╗');
    EXPECT_EQ(d.consoleText(3, 5, 49), " Type the name of the allele then click on enter ");
    EXPECT_EQ(d.cell(c.row, 137), U'█');
    // The five other locus bullets and the start bullet on row 44 must be wiped, and below them
    // the "Selected:" label too.
    for (int other : {13, 17, 21, 30, 34, 38, 44}) {
      if (other != c.row) {
        EXPECT_EQ(d.cell(other, 137), U' ') << other;
      }
    }
    EXPECT_EQ(d.consoleText(15, 4, 10), std::string(10, ' '));
  }
}

// B1 goes from "a" to "N-12", which shows that a new name replaces the old one and is not added to
// it. D3 is then filled by a click in column 1, and Enter with nothing typed empties B1 while D3
// keeps "b/c".
TEST(AlleleSelection, TypedNamesAreStoredReplacedAndEmptied) {
  ScenarioResult result =
      run("click 137 17\ntype a\nkey Enter\ndump stored\n"
          "click 137 17\ntype N-12\nkey Enter\ndump replaced\n"
          "click 1 38\ntype b/c\nkey Enter\ndump second\n"
          "click 137 17\nkey Enter\ndump emptied\n");
  ASSERT_EQ(result.dumps.size(), 4u) << result.error;
  EXPECT_EQ(result.dumps[0].consoleText(17, 15, 15), selectedLine("B1", "a"));
  EXPECT_EQ(result.dumps[1].consoleText(17, 15, 15), selectedLine("B1", "N-12"));
  EXPECT_EQ(result.dumps[2].consoleText(17, 15, 15), selectedLine("B1", "N-12"));
  EXPECT_EQ(result.dumps[2].consoleText(21, 15, 15), selectedLine("D3", "b/c"));
  EXPECT_EQ(result.dumps[3].consoleText(17, 15, 15), selectedLine("B1", ""));
  EXPECT_EQ(result.dumps[3].consoleText(21, 15, 15), selectedLine("D3", "b/c"));
  // The redraw wipes the entry box and the red column.
  const DumpPanel* panel = selectionPanel(result.dumps[3]);
  ASSERT_NE(panel, nullptr);
  // Both loops look at everything on the panel, so one red box or text left over from the entry is
  // enough to fail.
  for (const DumpBox& b : panel->boxes) EXPECT_NE(b.outline, "ff0000");
  for (const DumpText& t : panel->texts) EXPECT_EQ(t.fg, "000000") << t.text;
}

// A typed letter outside ASCII is the same letter on the panel (Windows-1252) and in the
// console's selection list (code page 437), not the glyph of its console byte.
TEST(AlleleSelection, TypedLettersOutsideAsciiKeepTheirShape) {
  ScenarioResult result = run("click 137 17\ntype éÜ\ndump typing\nkey Enter\ndump stored\n");
  ASSERT_EQ(result.dumps.size(), 2u) << result.error;
  const DumpPanel* panel = selectionPanel(result.dumps[0]);
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(panel->text("éÜ"), nullptr);
  // Written out in full because selectedLine() pads by bytes. Each of these letters takes two
  // bytes in UTF-8, so it would add two blanks where four are needed.
  EXPECT_EQ(result.dumps[1].consoleText(17, 15, 15), "GLU-B1: éÜ    ║");
}

// Row 30 is the A3 bullet. The click on it must neither end the entry nor open another, so "a" and
// "b" join into one name for A1 and A3 stays empty.
TEST(AlleleSelection, AClickWhileTypingIsNoPartOfTheName) {
  ScenarioResult result = run("click 137 13\ntype a\nclick 137 30\ntype b\nkey Enter\ndump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  EXPECT_EQ(result.dumps[0].consoleText(16, 15, 15), selectedLine("A1", "ab"));
  EXPECT_EQ(result.dumps[0].consoleText(19, 15, 15), selectedLine("A3", ""));
}

// The row alone decides; a row of no table stores nothing and redraws the screen.
TEST(AlleleSelection, ClickRows) {
  // The four outcomes are the entry prompt, the selection screen drawn anew, the result list and
  // the main menu.
  enum Seen { Entry, Redrawn, Results, Menu };
  struct Case {
    std::string click;
    Seen seen;
  };
  // Columns 1, 136, 137 and 199 appear on purpose to show that they make no difference. Rows 12
  // and 14 enclose the bullet row 13 and already miss it. Rows 44 and 45 start the search, and
  // from 46 down a click goes back to the menu.
  const Case cases[] = {
      {"click 1 13", Entry},     {"click 199 21", Entry},   {"click 137 12", Redrawn},
      {"click 137 14", Redrawn}, {"click 137 25", Redrawn}, {"click 137 43", Redrawn},
      {"click 200 1", Redrawn},  {"click 137 44", Results}, {"click 136 45", Results},
      {"click 137 46", Menu},    {"click 1 90", Menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    ScenarioResult result = run(c.click + "\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    switch (c.seen) {
      case Entry:
        EXPECT_EQ(d.consoleText(3, 5, 49), " Type the name of the allele then click on enter ");
        break;
      case Redrawn:
        EXPECT_EQ(d.consoleText(11, 5, 23), "Select from the bullets");
        EXPECT_EQ(titleStrip(d), nullptr);
        EXPECT_EQ(d.panels.size(), 1u);
        // Names begin in column 23, after the 8 characters from column 15, so blanks there show
        // that the click stored nothing.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(d.consoleText(16 + k, 23, 5), "     ");
        break;
      case Results:
        // The result list is told by its place at 10, 100. ASSERT is needed because the next line
        // uses the pointer.
        ASSERT_NE(d.panelAt(10, 100), nullptr);
        EXPECT_EQ(d.panelAt(10, 100)->h, 650);
        break;
      case Menu:
        EXPECT_EQ(selectionPanel(d), nullptr);
        EXPECT_NE(d.panelWithText("Terminate program"), nullptr);
        break;
    }
  }
}

// Dump "again" follows a trip through the menu and must still show both names. Dump "fresh"
// follows a result list left by a click on row 40 and must show none, with the title strip missing
// as after any click.
TEST(AlleleSelection, KeptAfterBackToMainMenuAndEmptiedAfterAResultList) {
  ScenarioResult result =
      run("click 137 17\ntype a\nkey Enter\nclick 137 34\ntype j\nkey Enter\n"
          "click 137 50\ndump menu\nclick 50 20\ndump again\n"
          "click 137 44\ndump list\nclick 160 40\ndump fresh\n");
  ASSERT_EQ(result.dumps.size(), 4u) << result.error;

  const Dump& menu = result.dumps[0];
  EXPECT_EQ(selectionPanel(menu), nullptr);
  EXPECT_EQ(menu.panels.size(), 2u);  // the menu's banner and panel
  EXPECT_NE(menu.panelWithText("Terminate program"), nullptr);

  const Dump& again = result.dumps[1];
  EXPECT_NE(titleStrip(again), nullptr);
  EXPECT_EQ(again.consoleText(17, 15, 15), selectedLine("B1", "a"));
  EXPECT_EQ(again.consoleText(20, 15, 15), selectedLine("B3", "j"));

  EXPECT_NE(result.dumps[2].panelAt(10, 100), nullptr);

  const Dump& fresh = result.dumps[3];
  EXPECT_EQ(fresh.panelAt(10, 100), nullptr);
  EXPECT_EQ(titleStrip(fresh), nullptr);
  ASSERT_NE(selectionPanel(fresh), nullptr);
  EXPECT_NE(selectionPanel(fresh)->text("Start searching"), nullptr);
  const char* loci[] = {"A1", "B1", "D1", "A3", "B3", "D3"};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(fresh.consoleText(16 + k, 15, 15), selectedLine(loci[k], ""));
}

}  // namespace
}  // namespace ventrask::test
