// An empty record (every field empty or zero: the reader's record beyond the end of a short
// file, or a blank row) is no line: the web services and the statistics leave it out.
#pragma once

#include "data/line_record.h"
#include "data/locus.h"

namespace ventrask {

inline bool isEmptyRecord(const LineRecord& r) {
  if (!r.name.empty() || !r.origin.empty() || r.sourceCount() != 0 || r.rmax() != 0 || r.ext() != 0)
    return false;
  for (int locus = 1; locus <= kLocusCount; ++locus)
    if (!r.alleles[locus].empty()) return false;
  for (int slot = 1; slot <= 7; ++slot)
    if (r.sourceRef(slot) != 0) return false;
  return true;
}

}  // namespace ventrask
