// LocusTableView: one locus's allele catalogue drawn into the catalogue's menu panel, with
// its console back button; the Glu-B1 table pages 25 rows at a time.
#pragma once

namespace ventrask {

struct App;

// Draws the table of locus 1..6 into the drawing target (already cleared to white, text
// black on white), waits for the back click, clears the panel and returns.
void showLocusTable(App& app, int locus);

}  // namespace ventrask
