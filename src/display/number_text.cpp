#include "display/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ventrask {

namespace {
constexpr int kDigits = 7;
}

std::string numberText(float value) {
  std::string out = std::signbit(value) && value != 0 ? "-" : " ";
  if (std::isnan(value)) return out + "NaN";
  if (std::isinf(value)) return out + "INF";
  double a = std::fabs(double(value));
  if (a == 0) return out + "0";
  // Whole numbers of up to seven digits (counters, counts, pages) need no rounding.
  if (a < 1e7 && a == std::floor(a)) {
    char digits[8];
    int n = 0;
    for (long v = long(a); v > 0; v /= 10) digits[n++] = char('0' + v % 10);
    while (n > 0) out += digits[--n];
    return out;
  }

  // Seven significant digits and the decimal exponent of the first one.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*e", kDigits - 1, a);
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int n = int(digits.size());

  if (exponent >= 0 && exponent < kDigits) {
    // Integer part of exponent + 1 digits, then the rest after the point.
    if (n <= exponent + 1) return out + digits + std::string(exponent + 1 - n, '0');
    return out + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  if (exponent < 0 && -exponent - 1 + n <= kDigits)
    return out + "." + std::string(-exponent - 1, '0') + digits;

  out += digits.substr(0, 1);
  if (n > 1) out += '.' + digits.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + e;
}

}  // namespace ventrask
