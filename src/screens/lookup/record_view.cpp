// The record view draws the current LineRecord into a new record panel below the search
// panel: origin, the six allele codes as read, the subunit texts from the Payne-score
// calculation, the 1B/1R and T.Durum marks, and four buttons whose console markers are read
// by click row. After a search with several hits the search panel says the hit list can be
// reopened; the first click tidies that hint away again.
#include "screens/lookup/record_view.h"

#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "display/number_text.h"
#include "domain/line_match.h"
#include "domain/payne_score.h"
#include "screens/lookup/hit_list_view.h"
#include "screens/lookup/scores_panel.h"
#include "screens/lookup/source_panel.h"

namespace ventrask {
namespace {

constexpr int kHmwX = 170, kLmwX = 670, kSubunitX = 230;
constexpr int kLocusY[] = {0, 85, 105, 125, 85, 105, 125};
constexpr const char* kLocusLabels[] = {
    "", "GLU-A1:", "GLU-B1:", "GLU-D1:", "GLU-A3:", "GLU-B3:", "GLU-D3:"};

struct Button {
  int y1;
  int captionY;
  const char* caption;
};
constexpr Button kButtons[] = {{2, 5, "            Source         "},
                               {52, 55, "    Quality scores    "},
                               {102, 105, "       New  search     "},
                               {152, 155, "Back to main menu"}};

std::string newSelectionCount(const App& app) {
  return numberText(static_cast<float>(app.hits.count())) + " lines, found";
}

void drawNewSelectionHint(App& app) {
  Display& d = app.display;
  targetSearchPanel(app);
  drawHitCaptions(app, kWhite);
  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.setFont("calibri", 14, kBold);
  d.setPosition(850, 35);
  d.print("New selection from");
  d.setPosition(870, 60);
  d.print(newSelectionCount(app));
}

void tidySearchPanel(App& app, const LookupSession& session) {
  Display& d = app.display;
  targetSearchPanel(app);
  drawNameField(app);
  drawNameText(app, session.searchText, kBlack);
  d.setTextColour(kWhite);
  d.setBackColour(kWhite);
  d.setPosition(850, 35);
  d.print("New selection from");
  d.setPosition(870, 60);
  d.print(newSelectionCount(app));
  d.setTarget(d.slot(kRecordSlot));
}

PayneResult drawView(App& app) {
  Display& d = app.display;
  const LineRecord& r = app.record;
  const int panel = d.openPanel("", 100, 195, 1020, 180);
  d.setSlot(kRecordSlot, panel);
  d.setTarget(panel);
  d.nameTarget(r.name);
  d.box(0, 0, 1020, 180, kWhite, kWhite);

  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.setFont("arial", 12, kBold);
  d.printAt(55, 45, "Origin:");
  d.setFont("arial", 14, kBold);
  d.printAt(50, 65, "HMW-GS");
  d.printAt(500, 65, "LMW-GS");
  d.setFont("arial", 12, kBold | kItalic);
  for (int locus = kGluA1; locus <= kGluD3; ++locus) {
    d.printAt(locus <= kGluD1 ? 50 : 500, kLocusY[locus], kLocusLabels[locus]);
  }

  d.setTextColour(kBlue);
  d.setBackColour(kWhite);
  d.setFont("arial", 12, kBold);
  d.printAt(150, 45, r.origin);
  d.setFont("arial", 12, kBold | kItalic);
  for (int locus = kGluA1; locus <= kGluD3; ++locus) {
    d.printAt(locus <= kGluD1 ? kHmwX : kLmwX, kLocusY[locus], r.alleles[locus]);
  }

  PayneResult payne = payneScore(r, app.refs);
  app.subunits = payne.subunits;

  d.setTextColour(kRed);
  d.setBackColour(kWhite);
  d.setFont("arial", 12, kBold | kItalic);
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    d.printAt(kSubunitX, kLocusY[locus], app.subunits[locus]);
  }
  // The marks compare whole fields: a field with alternatives never carries them.
  if (hasRyeTranslocation(r)) d.printAt(710, 105, "1B/1R");
  if (isDurum(r)) d.printAt(690, 8, "T.Durum");

  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  if (app.hits.count() > 1) {
    drawNewSelectionHint(app);
    d.setTarget(panel);
  }

  d.setFont("arial", 14, kBold);
  for (const Button& b : kButtons) {
    // The last box reaches below the panel and shows without its bottom edge.
    d.box(842, b.y1, 1015, b.y1 + 30, kBlack, kWhite);
    d.printAt(845, b.captionY, b.caption);
  }
  for (int top : {27, 23, 19, 15})
    filledButton(app.console, kMarkerColour, top, kButtonColumn, 2, 3);
  return payne;
}

}  // namespace

LookupStep recordView(App& app, LookupSession& session, LineRecordCopy shown) {
  struct Showing {
    App& app;
    ~Showing() { app.record = LineRecord{}; }  // the copy goes with this view
  } showing{app};
  app.record = shown.view();
  const PayneResult payne = drawView(app);
  const bool severalHits = app.hits.count() > 1;
  for (;;) {
    app.input.waitClick();
    if (severalHits) {
      tidySearchPanel(app, session);
      if (app.input.clickColumn() < kFirstButtonColumn) continue;
    }
    const int row = app.input.clickRow();
    if (row >= 15 && row <= 18) {
      showSourcePanel(app);
    } else if (row == 20 || row == 21) {
      showScoresPanel(app, payne);
    } else if (row == 23 || row == 24) {
      closeRecordPanel(app);
      app.console.clear();
      return LookupStep::SearchScreen;
    } else if (row == 28 || row == 29) {
      closeRecordPanel(app);
      app.console.clear();
      return LookupStep::MainMenu;
    } else if (row >= 12 && row <= 14) {
      closeRecordPanel(app);
      app.console.clear();
      return LookupStep::HitList;
    }
  }
}

}  // namespace ventrask
