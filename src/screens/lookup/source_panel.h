// The Source panel of the record view: the full citations of the current line's sources in
// a captioned panel as high as their printed lines need, until a key is pressed.
#pragma once

#include <string_view>

namespace ventrask {

struct App;

// Pixel height of the Source panel for the current record.
int sourcePanelHeight(const App& app);
void showSourcePanel(App& app);

// The end shared by the Source and Quality scores panels: the console prompt, a key, the
// prompt removed and the panel closed.
void closeAfterAKey(App& app, int panel);

}  // namespace ventrask
