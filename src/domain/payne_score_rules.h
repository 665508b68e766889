// The Payne-score rules over any allele catalogue that offers rowCount(locus) and
// allele(locus, row, field) as ReferenceData does, so the rules can be checked against
// small catalogues too.
//
// The score sums, over Glu-A1, Glu-B1 and Glu-D1, the score of each allele's first catalogue
// row with exactly its code. A field of three characters or more that holds "/" is a
// heterogeneous locus: its alternatives' scores are averaged over all alternatives, found or
// not, and their subunit texts joined by "/". The score stands only when every alternative
// was found and each found one has a score: a catalogue score below zero ("-1") marks an
// allele without one, and adding it would show a wrong score.
#pragma once

#include <string_view>
#include <vector>

#include "data/line_database.h"
#include "data/locus.h"
#include "data/numeric_value.h"
#include "domain/payne_score.h"

namespace ventrask::payne {

inline constexpr int kCodeField = 1;
inline constexpr int kSubunitField = 2;
inline constexpr int kScoreField = 3;

inline std::vector<std::string_view> alternativesOf(std::string_view field) {
  if (field.size() < 3 || field.find('/') == std::string_view::npos) return {field};
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = field.find('/', start);
    parts.push_back(field.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// First of the locus's filled rows with exactly this code; 0 when none. Only filled rows
// count, so an empty field never matches an unused row of the table.
template <class Catalogue>
int rowOf(const Catalogue& catalogue, int locus, std::string_view code) {
  for (int row = 1; row <= catalogue.rowCount(locus); ++row) {
    if (catalogue.allele(locus, row, kCodeField) == code) return row;
  }
  return 0;
}

template <class Catalogue>
PayneResult scoreOf(const LineRecord& record, const Catalogue& catalogue) {
  PayneResult result;
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    const std::vector<std::string_view> alternatives = alternativesOf(record.alleles[locus]);
    const bool several = alternatives.size() > 1;
    std::string subunits;
    float locusSum = 0;
    for (std::string_view code : alternatives) {
      const int row = rowOf(catalogue, locus, code);
      if (row == 0) continue;
      const float value =
          static_cast<float>(numericValue(catalogue.allele(locus, row, kScoreField)));
      if (value < 0) result.unscored = true;
      locusSum += value;
      ++result.found;
      subunits += catalogue.allele(locus, row, kSubunitField);
      if (several) subunits += '/';
    }
    if (several) {
      if (!subunits.empty()) subunits.pop_back();
      locusSum /= static_cast<float>(alternatives.size());
    }
    result.score += locusSum;
    result.subunits[locus] = std::move(subunits);
    result.alternatives += static_cast<int>(alternatives.size());
  }
  return result;
}

}  // namespace ventrask::payne
