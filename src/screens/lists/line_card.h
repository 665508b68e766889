// The line card: one panel with the current line's alleles, subunits, quality scores and
// sources, opened from the alphabetic list with a console button back to the list page.
#pragma once

namespace ventrask {

struct App;

// Shows the card of app.record (already fetched) until a click in column 130 or beyond,
// then puts the list's back-to-main-menu label back and closes the card panel.
void showLineCard(App& app, int listPage);

}  // namespace ventrask
