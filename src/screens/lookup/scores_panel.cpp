// The scores panel prints its two references first, in a new panel's font and colours, then
// its labels and values in Arial. The PSS estimates are stored with the line and shown only
// when above zero; the Payne score comes from the record view's calculation.
#include "screens/lookup/scores_panel.h"

#include "app/app.h"
#include "domain/payne_score.h"
#include "screens/info/citation_printer.h"
#include "screens/lookup/lookup_session.h"
#include "screens/lookup/source_panel.h"

namespace ventrask {
namespace {

constexpr int kPayneReference = 141;
constexpr int kPssReference = 208;

}  // namespace

void showScoresPanel(App& app, const PayneResult& payne) {
  Display& d = app.display;
  const LineRecord& record = app.record;
  const int panel = d.openPanel("Quality scores", 110, 400, 990, 120);
  d.setTarget(panel);

  d.setPosition(20, 75);
  printCitation(app, kPayneReference);
  d.setPosition(20, 105);
  printCitation(app, kPssReference);

  d.setFont("arial", 14, kBold);
  d.setPosition(10, 5);
  d.print("Payne-score (PS)[1]");
  d.setPosition(235, 5);
  d.print("Protein Scoring System (PSS)[2] ");

  d.setFont("arial", 12, kBold);
  d.setPosition(55, 25);
  d.print("PS =");

  d.setPosition(300, 25);
  if (record.rmax() > 0) {
    d.print("RMAX      = ");
    d.printNumber(record.rmax());
  } else {
    d.setFont("arial", 10, kBold);
    d.print("insufficient data");
  }
  d.setPosition(300, 55);
  if (record.ext() > 0) {
    d.print("EXT          = ");
    d.printNumber(record.ext());
  }

  d.setFont("arial", 8, kBold);
  if (record.rmax() > 0) {
    d.setPosition(345, 35);
    d.print("PSS");
    d.setPosition(333, 60);
    d.print("PSS");
  }
  d.setPosition(2, 75);
  d.print("[1]");
  d.setPosition(2, 105);
  d.print("[2]");

  d.setFont("arial", 10, kBold);
  d.setPosition(90, 25);
  if (payne.valid()) {
    d.printNumber(payne.score);
  } else {
    d.print("insufficient data");
  }
  d.setSlot(kExtraSlot, panel);

  closeAfterAKey(app, panel);
}

}  // namespace ventrask
