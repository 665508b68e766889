// The allele catalogue shows a locus menu in a large panel under a title strip; a click on
// one of six console rows opens that locus's table in the same panel. The menu's clicks are
// read by row only. The first menu of a visit is drawn on the new panel's own background;
// every later one follows a white clear and is black on white.
#include "app/app.h"
#include "display/console_controls.h"
#include "screens/lists/locus_table_view.h"
#include "screens/screens.h"

namespace ventrask {
namespace {

struct MenuText {
  const char* text;
  int points, style, x, y;
};

constexpr MenuText kMenuTexts[] = {
    {"HMW-GS", 24, kBold, 800, 15},
    {"GLU-A1", 12, kBold | kItalic, 830, 65},
    {"GLU-B1", 12, kBold | kItalic, 830, 115},
    {"GLU-D1", 12, kBold | kItalic, 830, 165},
    {"LMW-GS", 24, kBold, 800, 215},
    {"GLU-A3", 12, kBold | kItalic, 830, 265},
    {"GLU-B3", 12, kBold | kItalic, 830, 315},
    {"GLU-D3", 12, kBold | kItalic, 830, 365},
    {"Back to main menu", 24, kBold, 670, 500},
};

// The locus buttons, in Locus order 1..6: top row; the click row is the one below it.
constexpr int kLocusButtonTop[] = {0, 12, 16, 20, 29, 33, 37};
constexpr int kLeaveBelowRow = 40;

void drawButtons(TextConsole& con, int colour) {
  for (int locus = 1; locus <= kLocusCount; ++locus)
    filledButton(con, colour, kLocusButtonTop[locus], 160, 1, 2);
  filledButton(con, colour, 49, 159, 2, 3);
}

void drawMenu(App& app) {
  Display& d = app.display;
  for (const MenuText& t : kMenuTexts) {
    d.setFont("arial", t.points, t.style);
    d.setPosition(t.x, t.y);
    d.print(t.text);
  }
  drawButtons(app.console, 1);
}

int locusOfRow(int row) {
  for (int locus = 1; locus <= kLocusCount; ++locus)
    if (row == kLocusButtonTop[locus] + 1) return locus;
  return 0;
}

}  // namespace

void alleleCatalogueScreen(App& app) {
  Display& d = app.display;
  app.console.clear();

  int strip = d.openPanel("", 10, 50, 1300, 45);
  d.setSlot(4, strip);
  d.setTarget(strip);
  d.setFont("arial", 18, kBold);
  d.setPosition(520, 10);
  d.print("List of alleles appearing in lines");

  d.setTarget(d.openPanel("", 300, 100, 970, 610));
  drawMenu(app);
  for (;;) {
    app.input.waitClick();
    int row = app.input.clickRow();
    if (row > kLeaveBelowRow) break;
    drawButtons(app.console, 15);
    d.box(0, 0, 1270, 550, kWhite, kWhite);
    d.setTextColour(kBlack);
    d.setBackColour(kWhite);
    if (int locus = locusOfRow(row)) showLocusTable(app, locus);
    drawMenu(app);
  }
  d.closeTarget();
  d.setTarget(d.slot(4));
  d.closeTarget();
}

}  // namespace ventrask
