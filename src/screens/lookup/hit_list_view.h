// The hit list of the name search, and the screen that refuses too many hits.
#pragma once

#include "display/geometry.h"
#include "screens/lookup/lookup_session.h"

namespace ventrask {

// Runs the hit list from its first page (or the too-many-hits screen) until a selection's
// record view or the too-many-hits screen says where to go next.
LookupStep hitListScreen(App& app, LookupSession& session);

// The hit count "lines found" and " Select" captions of the search panel in colour on white
// (the record view removes them by drawing them in white), on the drawing target.
void drawHitCaptions(App& app, Rgb colour);

}  // namespace ventrask
