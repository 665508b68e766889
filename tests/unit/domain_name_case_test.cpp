// Upper-casing names as the name search does: every lower-case Windows-1252 letter to its
// capital, everything else as it is.
#include "domain/name_case.h"

#include <gtest/gtest.h>

#include <string>

namespace ventrask {
namespace {

TEST(NameCase, EveryLowerCaseLetterBecomesItsCapital) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"az", "AZ"},
      {"b\xe1nk\xfati", "B\xc1NK\xdaTI"},       // bánkúti
      {"\x9a\x9c\x9e\xff", "\x8a\x8c\x8e\x9f"},  // š œ ž ÿ
      {"\xe0\xfe", "\xc0\xde"},                  // à þ, the ends of the accented run
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(upperCaseName(c.in), c.out) << c.in;
}

TEST(NameCase, OtherBytesStay) {
  // ß and ÷, capitals, digits, signs, the byte before a and after z, C1 bytes, 0.
  const std::string same = std::string("\xdf\xf7\xc1\x8a" "AZ09 `{/\x80\x81\x9f") + '\0';
  EXPECT_EQ(upperCaseName(same), same);
  // Every byte maps to one byte.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(upperCaseName(all).size(), 256u);
}

}  // namespace
}  // namespace ventrask
