// The allele search behind "Start searching": one pass over kincs.csv collects into the
// HitList the lines that carry every named allele, and the paged list shows them.
#pragma once

#include "app/app.h"
#include "data/line_database.h"

namespace ventrask {

// A line is a hit when all six of its allele fields are filled and every named locus equals
// its field as a whole text, byte for byte. With no names every complete line is a hit.
bool matchesSelection(const LineRecord& record, const AlleleSelection& selection);

// One pass filling the HitList from its first entry.
void findAlleleHits(App& app);

// Searches and shows the result list; returns once the list is left, with its panel closed
// and the console cleared.
void showAlleleSearchResults(App& app);

}  // namespace ventrask
