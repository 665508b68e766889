// The Source panel is sized before it opens, from the lines each source's citation will
// take (a source without a reference entry still counts one line), and keeps the font and
// colours of a new panel. The console prompt below it is shared with the scores panel.
#include "screens/lookup/source_panel.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "screens/info/citation_printer.h"
#include "screens/lookup/lookup_session.h"

namespace ventrask {
namespace {

constexpr int kLinePixels = 15;
constexpr int kPromptRow = 50, kPromptColumn = 120;
constexpr std::string_view kPrompt = "press any key to return";

// The record has seven reference slots: a count outside 0 to 7 reads no slot beyond them.
int usedSources(const LineRecord& record) {
  return std::clamp<int>(record.sourceCount(), 0, kRecordSourceSlots);
}

void drawReturnPrompt(App& app) {
  app.console.setColours(1, 15);
  openFrame(app.console, kMarkerColour, 49, 109, 1, 40);
  app.console.locate(kPromptRow, kPromptColumn);
  app.console.print(kPrompt);
}

void eraseReturnPrompt(App& app) {
  app.console.locate(kPromptRow, kPromptColumn);
  app.console.print(std::string(kPrompt.size(), ' '));
}

}  // namespace

int sourcePanelHeight(const App& app) {
  int lines = 0;
  for (int i = 1; i <= usedSources(app.record); ++i) {
    lines +=
        static_cast<int>(citationLines(fullCitation(app.refs, app.record.sourceRef(i))).size());
  }
  return kLinePixels * lines + kLinePixels;
}

void closeAfterAKey(App& app, int panel) {
  drawReturnPrompt(app);
  app.input.waitKey();
  eraseReturnPrompt(app);
  app.display.setTarget(panel);
  app.display.closeTarget();
}

void showSourcePanel(App& app) {
  Display& d = app.display;
  const int panel = d.openPanel("Source", 110, 400, 990, sourcePanelHeight(app));
  d.setSlot(kExtraSlot, panel);
  d.setTarget(panel);
  d.setPosition(0, 0);

  // The count goes wherever the last console write left the cursor.
  app.console.printNumber(static_cast<float>(app.record.sourceCount()));
  app.console.endLine();
  for (int i = 1; i <= usedSources(app.record); ++i) printCitation(app, app.record.sourceRef(i));

  closeAfterAKey(app, panel);
}

}  // namespace ventrask
