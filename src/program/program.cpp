// Start-up (the white console, the about text, the tables, the start prompt, the faces the
// screens use found while it waits) and the menu loop that runs the chosen screen and draws
// the menu again when it returns.
#include "program/program.h"

#include <array>

#include "app/app.h"
#include "program/main_menu.h"
#include "program/termination.h"
#include "screens/screens.h"

namespace ventrask {

namespace {

using Screen = void (*)(App&);
constexpr std::array<Screen, 9> kScreens = {
    nullptr,
    aboutScreen,
    accessionLookupScreen,
    alleleSearchScreen,
    alphabeticListScreen,
    countryListScreen,
    alleleCatalogueScreen,
    referenceListScreen,
    acknowledgementsScreen,
};

void startUp(App& app) {
  TextConsole& c = app.console;
  c.setSize(kConsoleRows, kConsoleColumns);
  c.clear();
  c.setColours(1, 15);
  c.clear();
  app.about.read(app.dataDir / "glu.txt");
  app.refs.load();
  c.clear();
  c.locate(5, 20);
  c.print("Maximize the window, and press any key, please!");
  c.endLine();
  // The prompt is shown first; the faces are found while the user reads it, so that no
  // screen's first visit waits for font matching.
  app.input.showFrame();
  for (const FontSpec& font : screenFonts(app.about)) app.display.fonts().prepare(font);
  app.input.waitKey();
}

}  // namespace

void runProgram(App& app) {
  startUp(app);
  for (;;) {
    const int choice = runMainMenu(app);
    if (choice == kTerminateChoice) {
      app.console.clear();
      terminateProgram(app);
    }
    if (choice >= 1 && choice <= 8) kScreens[choice](app);
  }
}

}  // namespace ventrask
