// The numeric value of a text: its leading decimal number (optional sign, digits, decimal
// point, exponent), 0 when the text does not start with one.
#pragma once

#include <cstdint>
#include <string_view>

namespace ventrask {

double numericValue(std::string_view text);
// Nearest integer, halves to the even neighbour, saturated to 16 bits.
std::int16_t toInt16(double value);

}  // namespace ventrask
