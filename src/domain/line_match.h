// The matching rules of the searches over the line database, as plain functions of one
// record, so the screens and the curator tools apply the very same rules:
// - origin (the list by country): the origin is exactly that name, same length and bytes, so
//   case and blanks count;
// - alleles (the allele search): all six allele fields are filled, and each locus with a
//   code given holds exactly that code as its whole field; loci without a code place no
//   condition, and with no code at all every complete line matches.
// - name (the lookup): the name begins with the search text, byte for byte and
//   case-sensitively, so a name shorter than the text never matches.
// The marks of the record view and the line card are rules of one record too.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/line_database.h"
#include "data/locus.h"

namespace ventrask {

inline bool nameMatches(std::string_view name, std::string_view text) {
  return name.starts_with(text);
}

inline bool originMatches(const LineRecord& record, std::string_view country) {
  return record.origin == country;
}

// codes: by Locus (1..6), the AlleleSelection of the allele search; an empty text places no
// condition.
inline bool allelesMatch(const LineRecord& record, const std::array<std::string, 7>& codes) {
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    if (record.alleles[locus].empty()) return false;
  }
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    if (!codes[locus].empty() && record.alleles[locus] != codes[locus]) return false;
  }
  return true;
}

// The 1B/1R mark: the rye translocation shows as Glu-B3 allele "j".
inline bool hasRyeTranslocation(const LineRecord& record) {
  return record.alleles[kGluB3] == "j";
}

// The T.Durum mark: no Glu-D1 and no Glu-D3 allele ("-" at both D-genome loci).
inline bool isDurum(const LineRecord& record) {
  return record.alleles[kGluD1] == "-" && record.alleles[kGluD3] == "-";
}

}  // namespace ventrask
