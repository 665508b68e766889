// The accession lookup: the search panel stays open for the whole visit while its screens
// (search, hit list, record view, no-hit and too-many-hits) run one after another, each
// returning the step it leads to. The search screen reads typed keys with the mouse off,
// upper-casing every lower-case letter (domain/name_case.h) and appending every other key as
// it comes (there is no editing), until Enter; one pass over the file then collects the
// matching positions. Typed keys are characters and the names Windows-1252, so each key is
// converted as it comes.
#include "app/app.h"
#include "display/code_pages.h"
#include "display/console_controls.h"
#include "domain/name_case.h"
#include "screens/lookup/hit_list_view.h"
#include "screens/lookup/lookup_session.h"
#include "screens/lookup/name_match.h"
#include "screens/lookup/record_view.h"
#include "screens/screens.h"

namespace ventrask {
namespace {

void drawSearchScreen(App& app) {
  Display& d = app.display;
  targetSearchPanel(app);
  clearSearchPanel(app);
  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.setFont("arial", 18, kBold);
  d.setPosition(50, 5);
  d.print("Allelic composition of an accession");
  drawNameField(app);

  openFrame(app.console, kMarkerColour, 3, 7, 1, 52);
  app.console.locate(4, 10);
  app.console.print("Type the name of the accession then click on enter");
}

void readSearchText(App& app, LookupSession& session) {
  app.input.mouseOff();
  session.searchText.clear();
  for (;;) {
    std::string key = app.input.waitKeystroke();
    if (key.empty()) continue;
    // Names stand in capitals; a scan-code key is no letter and stays as it came.
    const std::string typed = typedTextToCp1252(key);
    session.searchText += key[0] == '\0' ? typed : upperCaseName(typed);
    drawNameText(app, session.searchText, kBlue);
    app.console.clear();
    app.console.setColours(1, 15);
    if (key[0] == kEnter) break;
  }
  session.searchText.pop_back();  // the Enter
}

// "No hit..." and the two button boxes stand in the search panel's visible area, each box
// around its caption, level with the console buttons and their click rows 8-11 and 12-15.
LookupStep noHitScreen(App& app) {
  Display& d = app.display;
  targetSearchPanel(app);
  d.setTextColour(kRed);
  d.setBackColour(kWhite);
  d.setFont("arial", 14, kBold);
  d.setPosition(620, 10);
  d.print("No hit...");

  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.box(842, 7, 1015, 37, d.textColour(), std::nullopt);
  d.setPosition(845, 10);
  d.print("       New  search     ");
  d.box(842, 52, 1015, 82, d.textColour(), std::nullopt);
  d.setPosition(845, 55);
  d.print("Back to main menu");

  filledButton(app.console, kMarkerColour, 12, kButtonColumn, 2, 3);
  filledButton(app.console, kMarkerColour, 8, kButtonColumn, 2, 3);

  for (;;) {
    app.input.waitClick();
    if (app.input.clickColumn() < kFirstButtonColumn) continue;
    const int row = app.input.clickRow();
    if (row >= 8 && row <= 11) {
      closeRecordPanel(app);
      app.console.clear();
      return LookupStep::SearchScreen;
    }
    if (row >= 12 && row <= 15) return LookupStep::MainMenu;
  }
}

LookupStep runSearch(App& app, LookupSession& session) {
  drawSearchScreen(app);
  readSearchText(app, session);
  LineRecordCopy firstMatch;
  findNames(app, session.searchText, &firstMatch);

  const int hits = app.hits.count();
  if (hits == 0) return noHitScreen(app);
  if (hits == 1) {
    // The search pass has just read that very record: keeping it spares a second pass to
    // fetch it again.
    return recordView(app, session, std::move(firstMatch));
  }
  return LookupStep::HitList;
}

}  // namespace

void accessionLookupScreen(App& app) {
  Display& d = app.display;
  app.console.clear();
  d.setSlot(kSearchSlot, d.openPanel("", 100, 110, kSearchPanelWidth, kSearchPanelHeight));

  LookupSession session;
  LookupStep step = LookupStep::SearchScreen;
  while (step != LookupStep::MainMenu) {
    step = step == LookupStep::SearchScreen ? runSearch(app, session) : hitListScreen(app, session);
  }

  closeRecordPanel(app);
  app.console.clear();
  targetSearchPanel(app);
  d.closeTarget();
}

}  // namespace ventrask
