// 1B/1R of a line as the data says it. The rye translocation shows as Glu-B3 allele "j":
// present when the field is exactly "j" (the record view's mark), possible when one of the
// field's "/" alternatives is "j" (a heterogeneous line may carry it), absent when another
// code is given, and unknown when the field is empty. Every front end that says 1B/1R in
// words (the web API, the statistics, the line pages) asks this one function.
#pragma once

#include <string_view>

#include "domain/payne_score_rules.h"

namespace ventrask {

enum class RyeTranslocation { Unknown, Absent, Possible, Present };

inline RyeTranslocation ryeTranslocationOf(std::string_view gluB3) {
  if (gluB3.empty()) return RyeTranslocation::Unknown;
  if (gluB3 == "j") return RyeTranslocation::Present;
  const auto alternatives = payne::alternativesOf(gluB3);
  if (alternatives.size() > 1) {
    for (std::string_view code : alternatives)
      if (code == "j") return RyeTranslocation::Possible;
  }
  return RyeTranslocation::Absent;
}

// "present", "possible", "absent"; empty for Unknown.
inline std::string_view ryeTranslocationText(RyeTranslocation value) {
  switch (value) {
    case RyeTranslocation::Present: return "present";
    case RyeTranslocation::Possible: return "possible";
    case RyeTranslocation::Absent: return "absent";
    case RyeTranslocation::Unknown: break;
  }
  return "";
}

}  // namespace ventrask
