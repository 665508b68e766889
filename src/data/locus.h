// The six glutenin loci, indexed 1..6 in the order every per-locus array uses.
#pragma once

#include <string_view>

namespace ventrask {

inline constexpr int kLocusCount = 6;
enum Locus : int { kGluA1 = 1, kGluB1, kGluD1, kGluA3, kGluB3, kGluD3 };

inline constexpr std::string_view locusName(int locus) {
  constexpr std::string_view names[] = {"",       "Glu-A1", "Glu-B1", "Glu-D1",
                                         "Glu-A3", "Glu-B3", "Glu-D3"};
  return locus >= 1 && locus <= 6 ? names[locus] : "";
}

}  // namespace ventrask
