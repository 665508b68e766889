/*
 * Replaces the title banner with a contact notice, waits for a key and ends the program by
 * throwing ProgramEnd. The banner must still be open in its slot, as runMainMenu leaves it for the
 * terminate choice.
 */
#include "program/termination.h"

#include "app/app.h"
#include "display/program_end.h"
#include "program/contact.h"
#include "program/main_menu.h"

namespace ventrask {

void terminateProgram(App& app) {
  Display& d = app.display;
  app.console.clear();
  d.setTarget(d.slot(kBannerSlot));
  d.closeTarget();
  const int notice = d.openPanel("", 250, 250, 770, 60);
  d.setTarget(notice);
  d.box(0, 0, 770, 60, kBlack, kWhite);
  d.setTextColour(kBlack);
  d.setBackColour(kWhite);
  d.setFont("arial", 12, kItalic);
  d.setPosition(122, 5);
  d.print("For any comments on or additions to the database, please contact");
  d.endLine();
  d.setFont("arial", 14, kBold);
  d.setPosition(52, 32);
  d.print(kContactLine);
  d.endLine();
  app.input.waitKey();
  throw ProgramEnd{};
}

}  // namespace ventrask
