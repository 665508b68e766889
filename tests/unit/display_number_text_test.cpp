/*
 * Checks how a float is written as text and how the console prints it.
 */
#include <gtest/gtest.h>

#include "display/number_text.h"
#include "display/text_console.h"

namespace ventrask {
namespace {

TEST(NumberText, DisplayForms) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, " .5"},      {20, " 20"},          {113, " 113"},      {-3, "-3"},
      {1e7f, " 1E+07"},   {1.0f / 3, " .3333333"}, {8479, " 8479"}, {0, " 0"},
      {2.25f, " 2.25"},   {-0.25f, "-.25"},     {9999999, " 9999999"}, {1234567.8f, " 1234568"},
      {12345678, " 1.234568E+07"}, {0.05f, " .05"}, {1e-8f, " 1E-08"}, {7.333333f, " 7.333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, WholeNumbersAsTheirDigits) {
  for (int v : {1, 9, 10, 99, 100, 4242, 8479, 10000, 65535, 999999, 1000000, 9999999})
    EXPECT_EQ(numberText(float(v)), ' ' + std::to_string(v)) << v;
  EXPECT_EQ(numberText(-8479), "-8479");
}

TEST(NumberText, ConsolePrintAddsOneBlank) {
  TextConsole console;
  console.locate(3, 10);
  console.printNumber(0.5f);
  // The text fills columns 10 to 12 and the added blank column 13, leaving the cursor at 14.
  EXPECT_EQ(console.text(3, 10, 4), " .5 ");
  EXPECT_EQ(console.cursorColumn(), 14);
}

}  // namespace
}  // namespace ventrask
