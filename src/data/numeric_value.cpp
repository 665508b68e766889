// numericValue scans the longest leading decimal number (blanks before it are passed over)
// and converts exactly that text with from_chars, so no locale and no hexadecimal or
// "inf"/"nan" forms take part. A value beyond the range of a double becomes infinity or 0.
// Short plain numbers (at most 15 digits, no exponent), which is nearly every field of the
// line database, take a fast path: the digits as an exact integer divided by an exact power
// of ten, which is correctly rounded and so gives the same double as from_chars.
#include "data/numeric_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace ventrask {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The fast path: a plain number of at most 15 digits with no exponent; false otherwise.
bool plainNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  for (; i < n && isDigit(text[i]) && digits <= 15; ++i, ++digits)
    mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
  if (i < n && text[i] == '.') {
    for (++i; i < n && isDigit(text[i]) && digits <= 15; ++i, ++digits, ++fraction)
      mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (digits > 15 || (i < n && (isDigit(text[i]) || text[i] == 'e' || text[i] == 'E')))
    return false;
  value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
  if (negative && mantissa != 0) value = -value;  // no negative zero
  return true;
}

}  // namespace

double numericValue(std::string_view text) {
  double plain;
  if (plainNumber(text, plain)) return plain;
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
  auto digit = [&](bool afterPoint) {
    char c = text[i];
    if (!significant && c != '0') significant = true;
    if (significant && !afterPoint) ++magnitude;
    if (!significant && afterPoint) --magnitude;
    ++digits;
    ++i;
  };
  while (i < n && isDigit(text[i])) digit(false);
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i])) digit(true);
  }
  if (digits == 0) return 0;
  const bool exponentFollows = i < n && (text[i] == 'e' || text[i] == 'E');
  if (exponentFollows) {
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
  if (!significant) return 0;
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
  if (value >= -32768 && value <= 32767) {
    auto whole = static_cast<std::int16_t>(value);
    if (whole == value) return whole;
  }
  if (std::isnan(value)) return 0;
  double rounded = std::nearbyint(value);  // the default rounding mode sends halves to even
  if (rounded <= -32768.0) return -32768;
  if (rounded >= 32767.0) return 32767;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace ventrask
