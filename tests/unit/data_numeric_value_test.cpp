/*
 * Checks numericValue, which reads a number from the start of a text, and toInt16, which turns a
 * double into a clamped 16-bit integer. Two tests run tables of chosen inputs; the one between
 * them compares numericValue with std::from_chars on 100000 generated texts. The generator starts
 * from a fixed state, so a failure comes back on every run.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "data/numeric_value.h"

namespace ventrask {
namespace {

TEST(NumericValue, LeadingDecimalNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},          {"abc", 0},     {"12", 12},       {"  12", 12}, {"-3.5", -3.5},
      {"+4", 4},        {"1e3", 1000},  {"2.5E-1", 0.25}, {"1e", 1},    {"1e+", 1},
      {"1ex", 1},       {".5", 0.5},    {"5.", 5},        {".", 0},     {"-", 0},
      {"+.e5", 0},      {"12abc", 12},  {"1.5.3", 1.5},   {"3 4", 3},   {"1e400", inf},
      {"-1e400", -inf}, {"1e-400", 0},  {"0x10", 0},      {"inf", 0},   {"nan", 0},
      {"\t5", 0},       {"000.000", 0}, {"0.0001e4", 1},  {"219", 219}, {"1,5", 1},
  };
  // The comparison is exact and holds for infinities too. An unfinished exponent is dropped, so
  // "1e+" and "1ex" both give 1.
  for (const Case& c : cases) EXPECT_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
}

// Short plain numbers are converted without from_chars; they must give the very same double.
TEST(NumericValue, ShortDecimalsMatchFromChars) {
  std::uint64_t state = 12345;
  for (int round = 0; round < 100000; ++round) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    int digits = 1 + static_cast<int>((state >> 33) % 17);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + (state >> (d * 3 % 60)) % 10);
    // Ranges over 0 to digits + 1: 0 gives ".123", digits gives "123.", and digits + 1 leaves the
    // text without a point.
    int point = static_cast<int>((state >> 20) % (digits + 2));
    if (point <= digits) text.insert(static_cast<std::size_t>(point), 1, '.');
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(numericValue(text), expected) << text;
    ASSERT_EQ(numericValue("-" + text), -expected) << text;
  }
}

TEST(NumericValue, ToInt16RoundsHalvesToEvenAndSaturates) {
  struct Case {
    double value;
    int expected;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999, 2},
      {2.5001, 3},
      {32767.4, 32767},
      {32767.5, 32767},
      {40000, 32767},
      {-32768.4, -32768},
      {-40000, -32768},
      {std::numeric_limits<double>::infinity(), 32767},
      {-std::numeric_limits<double>::infinity(), -32768},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // 2.5 goes down to 2 but 3.5 up to 4; 32767.5 would round to 32768, so it has to stop at 32767.
  for (const Case& c : cases) EXPECT_EQ(toInt16(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace ventrask
