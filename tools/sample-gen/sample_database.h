// The synthetic sample line database: 8479 records drawn by a fixed pseudo-random sequence
// from the embedded tables (allele codes of each locus, countries, reference numbers), so
// the same tables always give the same bytes.
#pragma once

#include <string>

#include "data/reference_data.h"

namespace ventrask::sample {

// The whole kincs.csv, CR LF line ends.
std::string sampleDatabase(const ReferenceData& refs);

}  // namespace ventrask::sample
