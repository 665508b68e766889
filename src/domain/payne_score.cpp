// The Payne score of a line over the embedded allele catalogue; the rules are in
// payne_score_rules.h.
#include "domain/payne_score.h"

#include "data/reference_data.h"
#include "domain/payne_score_rules.h"

namespace ventrask {

PayneResult payneScore(const LineRecord& record, const ReferenceData& refs) {
  return payne::scoreOf(record, refs);
}

}  // namespace ventrask
