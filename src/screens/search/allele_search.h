// The allele search behind "Start searching": one pass over kincs.csv collects into the
// HitList the lines that carry every named allele, and the paged list shows them.
#pragma once

#include "app/app.h"
#include "data/line_database.h"

namespace ventrask {

// One pass filling the HitList from its first entry with the lines that match the selection
// (allelesMatch in domain/line_match.h).
void findAlleleHits(App& app);

// Searches and shows the result list; returns once the list is left, with its panel closed
// and the console cleared.
void showAlleleSearchResults(App& app);

}  // namespace ventrask
