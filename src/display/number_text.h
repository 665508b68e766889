// The display form of a number: a sign place (blank or "-"), at most 7 significant digits of
// the single-precision value, no leading zero before the point (".5"), no trailing zeros, and
// exponent form ("1E+07") when 7 digits cannot show the value.
#pragma once

#include <string>

namespace ventrask {

std::string numberText(float value);

}  // namespace ventrask
