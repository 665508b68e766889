// The reference list pages through the whole bibliography in stored order, 40 citations to a
// page, in one captioned panel that keeps a new panel's font and colours. The console right
// of the panel carries the page counter and three controls; only the click's row is read.
#include <algorithm>

#include "app/app.h"
#include "data/numeric_value.h"
#include "display/console_controls.h"
#include "screens/info/citation_printer.h"
#include "screens/screens.h"

namespace ventrask {
namespace {

constexpr int kPageCount = 6;
constexpr int kPerPage = 40;
constexpr int kPanelSlot = 2;
constexpr int kPanelWidth = 990;
constexpr int kMarkerColour = 1;
constexpr int kMarkerLeft = 145;

void clearPanel(Display& d) {
  // Deeper than the panel, so the whole client area is cleared.
  d.box(0, 0, kPanelWidth, 800, kWhite, kWhite);
  d.setPosition(0, 0);
}

void showPage(App& app, int page) {
  TextConsole& con = app.console;
  con.locate(5, 130);
  con.print("Page ");
  con.printNumber(static_cast<float>(page));
  con.print(" of ");
  con.printNumber(static_cast<float>(kPageCount));
  con.endLine();

  const int first = kPerPage * (page - 1) + 1;
  const int last = std::min(kPerPage * page, app.refs.referenceCount());
  for (int k = first; k <= last; ++k) {
    printCitation(app, toInt16(numericValue(app.refs.reference(k, 1))));
  }
}

}  // namespace

void referenceListScreen(App& app) {
  Display& d = app.display;
  TextConsole& con = app.console;

  const int panel = d.openPanel("Source", 10, 10, kPanelWidth, 700);
  d.setTarget(panel);
  d.setSlot(kPanelSlot, panel);
  d.setPosition(0, 0);

  // The console is not cleared: the labels go in the colours of the moment.
  con.locate(10, 142);
  con.print("     back     ");
  con.locate(19, 142);
  con.print("     next     ");
  con.locate(34, 139);
  con.print("      back to");
  con.locate(35, 139);
  con.print("     main menu");
  for (int top : {30, 20, 11}) filledButton(con, kMarkerColour, top, kMarkerLeft, 2, 3);

  int page = 1;
  showPage(app, page);
  for (;;) {
    app.input.waitClick();
    const int row = app.input.clickRow();
    if (row >= 31) {
      d.setTarget(d.slot(kPanelSlot));
      d.closeTarget();
      con.clear();
      return;
    }
    if (row >= 19) {
      clearPanel(d);
      if (page < kPageCount) ++page;
    } else if (row >= 11 && row <= 17) {
      clearPanel(d);
      if (page > 1) --page;
    } else {
      continue;  // rows 1 to 10 and 18 change nothing
    }
    showPage(app, page);
  }
}

}  // namespace ventrask
