// The search panel's shared drawing: its clearing, the name field and the text in it.
#include "screens/lookup/lookup_session.h"

#include "app/app.h"

namespace ventrask {

void targetSearchPanel(App& app) {
  app.display.setTarget(app.display.slot(kSearchSlot));
}

void clearSearchPanel(App& app) {
  app.display.box(0, 0, kSearchPanelWidth, kSearchPanelHeight, kWhite, kWhite);
}

void drawNameField(App& app) {
  app.display.box(47, 53, 759, 78, kBlack, kWhite);
}

void drawNameText(App& app, std::string_view text, Rgb colour) {
  Display& d = app.display;
  d.setFont("calibri", 14, kBold);
  d.setTextColour(colour);
  d.setBackColour(kWhite);
  d.setPosition(50, 55);
  d.print(text);
}

void closeRecordPanel(App& app) {
  // A slot keeps the handle of a closed panel, and handles are never reused: then there is
  // no drawing target and closing does nothing.
  app.display.setTarget(app.display.slot(kRecordSlot));
  app.display.closeTarget();
}

}  // namespace ventrask
