/*
 * Draws the title banner and the ten-line menu, then turns a click into a choice by its console
 * row. Text is placed in panel pixels but markers and clicks in console cells, so the line
 * spacing, marker rows and row bands must change together. The banner's panel is kept in a slot,
 * because on the terminate choice it outlives this code and terminateProgram closes it from there.
 */
#include "program/main_menu.h"

#include <array>
#include <string_view>

#include "app/app.h"
#include "display/console_controls.h"

namespace ventrask {

namespace {

constexpr int kMenuLines = 10;
constexpr int kHeadingLine = 4;   // "Contents:": no marker
constexpr int kLineSpacing = 48;  // four console rows
constexpr int kFirstMarkerRow = 11;
constexpr int kMarkerColumn = 48;
constexpr int kFirstClickColumn = 30, kLastClickColumn = 60;

constexpr std::array<std::string_view, kMenuLines> kLines = {
    "About the database",
    "Allelic composition of an accession",
    "Searching to find accessions with certain alleles",
    "Contents:",
    "          - alphabetical list of lines",
    "          - list based on country origin",
    "          - list of alleles appearing in lines",
    "          - list of references",
    "Acknowledgements",
    "Terminate program",
};

void drawBanner(App& app) {
  Display& d = app.display;
  const int banner = d.openPanel("", 70, 50, 1200, 40);
  d.setSlot(kBannerSlot, banner);
  d.setTarget(banner);
  d.box(0, 0, 1200, 50, kBlack, kWhite);
  d.setPosition(250, 2);
  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.setFont("arial", 26, kBold);
  d.print("   Ventrask  ");
  d.endLine();
}

void drawMenuPanel(App& app) {
  Display& d = app.display;
  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.box(0, 0, 510, 480, kBlack, kWhite);
  for (int i = 1; i <= kMenuLines; ++i) {
    d.setFont("arial", 16, kBold);
    d.setPosition(10, i == 1 ? 10 : 11 + kLineSpacing * (i - 1));
    d.print(kLines[i - 1]);
    d.endLine();
    if (i != kHeadingLine)
      filledButton(app.console, 1, kFirstMarkerRow + 4 * (i - 1), kMarkerColumn, 1, 2);
  }
}

}  // namespace

int menuChoiceForRow(int row) {
  const int offset = row - kFirstMarkerRow;
  // Integer part rounded down, also for rows above the first band.
  const int band = (offset >= 0 ? offset / 4 : -((-offset + 3) / 4)) + 1;
  // Bands after the third move down by one to skip the heading. Rows 19 to 22 are band 3 and rows
  // 23 to 26 band 4, both choice 3; row 47 is band 10, choice 9. Row 10 gives 0 and row 51 gives
  // 10, which runProgram answers by showing the menu again.
  return band > 3 ? band - 1 : band;
}

int runMainMenu(App& app) {
  Display& d = app.display;
  app.console.clear();
  drawBanner(app);
  const int menu = d.openPanel("", 430, 137, 510, 480);
  d.setTarget(menu);
  for (;;) {
    drawMenuPanel(app);
    app.input.waitClick();
    const int column = app.input.clickColumn();
    // A click outside columns 30 to 60 only redraws the panel and waits again.
    if (column >= kFirstClickColumn && column <= kLastClickColumn) break;
  }
  const int choice = menuChoiceForRow(app.input.clickRow());
  d.closeTarget();  // the menu panel
  if (choice != kTerminateChoice) {
    d.setTarget(d.slot(kBannerSlot));
    d.closeTarget();
  }
  return choice;
}

}  // namespace ventrask
