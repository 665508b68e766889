// numericValue scans the longest leading decimal number (blanks before it are passed over)
// and converts exactly that text with from_chars, so no locale and no hexadecimal or
// "inf"/"nan" forms take part. A value beyond the range of a double becomes infinity or 0.
#include "data/numeric_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ventrask {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

double numericValue(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t digits = 0;
  // Decimal position of the first significant digit, to tell overflow from underflow.
  long magnitude = 0;
  bool significant = false;
  while (i < n && isDigit(text[i])) {
    if (text[i] != '0') significant = true;
    if (significant) ++magnitude;
    ++i;
    ++digits;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i])) {
      if (!significant) {
        if (text[i] != '0')
          significant = true;
        else
          --magnitude;
      }
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    if (j < n && isDigit(text[j])) {
      long exponent = 0;
      while (j < n && isDigit(text[j])) {
        if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      magnitude += expNegative ? -exponent : exponent;
      i = j;
    }
  }
  if (!significant) return negative ? -0.0 : 0.0;
  double value = 0;
  auto result = std::from_chars(text.data() + start, text.data() + i, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

std::int16_t toInt16(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::nearbyint(value);  // the default rounding mode sends halves to even
  if (rounded <= -32768.0) return -32768;
  if (rounded >= 32767.0) return 32767;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace ventrask
