// The acknowledgements: the five acknowledgement lines in a captioned panel, printed in the
// panel's initial colours over a white box, shown until a key.
#include "app/app.h"
#include "display/console_controls.h"
#include "screens/screens.h"

namespace ventrask {

void acknowledgementsScreen(App& app) {
  Display& d = app.display;
  TextConsole& con = app.console;
  con.clear();
  d.setTarget(d.openPanel("Acknowledgement", 100, 120, 1150, 110));
  d.box(0, 0, 1150, 110, kWhite, kWhite);
  d.setFont("arial", 14, kBold);
  d.setPosition(0, 0);
  for (int i = 1; i <= 5; ++i) {
    d.print(app.refs.acknowledgement(i));
    d.endLine();
  }
  openFrame(con, 1, 49, 48, 1, 70);
  con.locate(50, 65);
  con.print("press any key to return to the main menu");
  app.input.waitKey();
  // A screen may have left a pass open.
  app.db.close();
  con.clear();
  d.closeTarget();
}

}  // namespace ventrask
