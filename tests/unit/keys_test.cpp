// The one key table the window, the replay's script and the server's wire read: a name or a
// single character gives the program's key text, anything else gives none.
#include "display/keys.h"

#include <gtest/gtest.h>

namespace ventrask {
namespace {

TEST(Keys, NamesAndSingleCharactersGiveTheirKeyText) {
  const struct {
    const char* text;
    std::string key;
  } cases[] = {
      {"Enter", "\r"},  {"Esc", "\x1b"},          {"Backspace", "\b"},
      {"Tab", "\t"},    {"Space", " "},           {" ", " "},
      {"F1", {'\0', char(59)}},                   {"F12", {'\0', char(134)}},
      {"Delete", {'\0', char(83)}},               {"a", "a"},
      {"/", "/"},
      // A typed character's key text is the character itself, whichever code page holds it:
      // both (é), only Windows-1252 (Š, Œ, €, Ÿ) or only code page 437 (α, ╬).
      {"é", "é"},       {"Š", "Š"},               {"Œ", "Œ"},
      {"€", "€"},       {"Ÿ", "Ÿ"},               {"α", "α"},
      {"╬", "╬"},
  };
  for (const auto& c : cases) EXPECT_EQ(keyText(c.text), c.key) << c.text;
}

TEST(Keys, AnythingElseIsNoKey) {
  // Cut-short UTF-8, and characters neither code page holds (Ő, Ж, an emoji).
  for (const char* text : {"", "F13", "enter", "ab", "Enter ", "\xc3", "Ő", "Ж", "😀", "éa"})
    EXPECT_EQ(keyText(text), std::nullopt) << text;
}

TEST(Keys, CharacterKeyTextSaysWhereItStopped) {
  std::size_t pos = 0;
  EXPECT_EQ(characterKeyText("\xff" "a", pos), std::nullopt);
  EXPECT_EQ(pos, 0u);  // not UTF-8: nothing taken
  pos = 0;
  EXPECT_EQ(characterKeyText("Ő" "a", pos), std::nullopt);
  EXPECT_EQ(pos, 2u);  // Ő can be typed in neither code page, and is passed
  EXPECT_EQ(characterKeyText("Ő€", pos), "€");
  EXPECT_EQ(pos, 5u);
}

}  // namespace
}  // namespace ventrask
