// The Payne score of a line from its Glu-A1, Glu-B1 and Glu-D1 alleles, with the subunit
// texts of those alleles.
#pragma once

#include <array>
#include <string>

namespace ventrask {

struct LineRecord;
class ReferenceData;

struct PayneResult {
  std::array<std::string, 4> subunits;  // 1..3: Glu-A1, Glu-B1, Glu-D1
  float score = 0;
  int found = 0;
  int alternatives = 0;
  // Set when a found allele has no score ("-1"): the score is then not valid.
  bool unscored = false;
  bool valid() const { return found == alternatives && !unscored; }
};

PayneResult payneScore(const LineRecord& record, const ReferenceData& refs);

}  // namespace ventrask
