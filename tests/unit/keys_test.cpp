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
      {"/", "/"},       {"\xc3\xa9", "\x82"},     // é is 0x82 in code page 437
  };
  for (const auto& c : cases) EXPECT_EQ(keyText(c.text), c.key) << c.text;
}

TEST(Keys, AnythingElseIsNoKey) {
  for (const char* text : {"", "F13", "enter", "ab", "Enter ", "\xc3", "\xe2\x82\xac"})
    EXPECT_EQ(keyText(text), std::nullopt) << text;
}

TEST(Keys, CharacterKeyTextSaysWhereItStopped) {
  std::size_t pos = 0;
  EXPECT_EQ(characterKeyText("\xff" "a", pos), std::nullopt);
  EXPECT_EQ(pos, 0u);  // not UTF-8: nothing taken
  pos = 0;
  EXPECT_EQ(characterKeyText("\xe2\x82\xac" "a", pos), std::nullopt);
  EXPECT_EQ(pos, 3u);  // the euro sign has no key in code page 437, and is passed
}

}  // namespace
}  // namespace ventrask
