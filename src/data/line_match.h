// The country rule of the list by country: a line belongs to a country when its origin is
// exactly that name, same length and bytes, so case and blanks count. The name prefix rule
// (screens/lookup/name_match.h) and the allele rule (screens/search/allele_search.h) live
// with their screens; this one is shared here so the screen and the tools cannot drift.
#pragma once

#include <string_view>

#include "data/line_database.h"

namespace ventrask {

inline bool originMatches(const LineRecord& record, std::string_view country) {
  return record.origin == country;
}

}  // namespace ventrask
