// The window's key and text translation: every named key of the program from its SDL key,
// the keypad's cursor block only without Num Lock, and text input through the one UTF-8
// decoder (overlong and broken forms give no key).
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/keys.h"

namespace ventrask {
namespace {

TEST(SdlKeys, NamedKeysByTheirScriptNames) {
  const struct {
    SDL_Keycode key;
    const char* name;
  } cases[] = {
      {SDLK_RETURN, "Enter"},      {SDLK_KP_ENTER, "Enter"},
      {SDLK_ESCAPE, "Esc"},        {SDLK_BACKSPACE, "Backspace"},
      {SDLK_TAB, "Tab"},           {SDLK_F1, "F1"},
      {SDLK_F10, "F10"},           {SDLK_F11, "F11"},
      {SDLK_F12, "F12"},           {SDLK_UP, "Up"},
      {SDLK_DOWN, "Down"},         {SDLK_LEFT, "Left"},
      {SDLK_RIGHT, "Right"},       {SDLK_HOME, "Home"},
      {SDLK_END, "End"},           {SDLK_PAGEUP, "PageUp"},
      {SDLK_PAGEDOWN, "PageDown"}, {SDLK_INSERT, "Insert"},
      {SDLK_DELETE, "Delete"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sdlKeyText(c.key, false), keyTextForName(c.name).value()) << c.name;
    EXPECT_EQ(sdlKeyText(c.key, true), keyTextForName(c.name).value()) << c.name;
  }
  EXPECT_EQ(sdlKeyText(SDLK_F1, false), std::string({'\0', char(59)}));
}

TEST(SdlKeys, KeypadIsTheCursorBlockOnlyWithoutNumLock) {
  EXPECT_EQ(sdlKeyText(SDLK_KP_8, false), keyTextForName("Up").value());
  EXPECT_EQ(sdlKeyText(SDLK_KP_PERIOD, false), keyTextForName("Delete").value());
  EXPECT_EQ(sdlKeyText(SDLK_KP_8, true), "");
  EXPECT_EQ(sdlKeyText(SDLK_KP_5, false), "");
}

TEST(SdlKeys, KeysThatComeAsTextOrAreModifiersGiveNothing) {
  for (SDL_Keycode k : {SDLK_a, SDLK_SPACE, SDLK_LSHIFT, SDLK_RCTRL, SDLK_UNKNOWN})
    EXPECT_EQ(sdlKeyText(k, false), "") << k;
}

TEST(SdlTextInput, OneKeyPerTypeableCharacterFromUtf8) {
  const struct {
    const char* utf8;
    std::vector<std::string> keys;
  } cases[] = {
      {"a", {"a"}},
      {"é", {"é"}},
      {"MÜŠ€", {"M", "Ü", "Š", "€"}},  // Windows-1252 letters the console lacks too
      {"\xc0\xa1", {}},              // overlong '!'
      {"\xe0\x80\xa1", {}},          // overlong, three bytes
      {"\xed\xa0\x80", {}},          // a surrogate
      {"\xc3", {}},                  // cut short
      {"\xff"
       "b",
       {"b"}},               // a stray byte is skipped
      {"\xe6\x97\xa5", {}},  // in neither code page
      {"ŐaЖ", {"a"}},
      {"\t\x7f", {}},        // control characters come as key presses
  };
  for (const auto& c : cases) EXPECT_EQ(textInputKeys(c.utf8), c.keys) << c.utf8;
}

}  // namespace
}  // namespace ventrask
