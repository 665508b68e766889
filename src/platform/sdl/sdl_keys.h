// The program's key text for an SDL key press, from the key list in display/keys.h: each
// named key has its SDL keycode there, and the cursor block its keypad twin, which counts
// only without Num Lock (with it, the keypad's digits come as text input). Keys that bring
// text input, and modifiers, give "". Text input (UTF-8) becomes one key per character that
// can be typed (display/keys.h).
#pragma once

#include <SDL_keycode.h>

#include <string>
#include <string_view>
#include <vector>

#include "display/code_pages.h"
#include "display/input.h"
#include "display/keys.h"
#include "display/utf8.h"

namespace ventrask {

// The key list's NONE column: a key without a keypad twin.
inline constexpr SDL_Keycode SDLK_NONE = SDLK_UNKNOWN;

struct SdlScanKey {
  SDL_Keycode key;
  SDL_Keycode keypad;  // SDLK_UNKNOWN when none
  ScanKey scan;
};

inline constexpr SdlScanKey kSdlScanKeys[] = {
#define VENTRASK_SDL_KEY(name, code, sdl, keypad) {SDLK_##sdl, SDLK_##keypad, ScanKey::name},
    VENTRASK_SCAN_KEYS(VENTRASK_SDL_KEY)
#undef VENTRASK_SDL_KEY
};

// The keys with a character that come as key presses rather than text: the key list's
// character keys, and the window's second and keypad Enter.
inline constexpr struct {
  SDL_Keycode key;
  char text;
} kSdlCharacterKeys[] = {
#define VENTRASK_SDL_CHARACTER(name, byte, sdl) {SDLK_##sdl, char(byte)},
    VENTRASK_CHARACTER_KEYS(VENTRASK_SDL_CHARACTER)
#undef VENTRASK_SDL_CHARACTER
    {SDLK_RETURN2, kEnter},
    {SDLK_KP_ENTER, kEnter},
};

inline std::string sdlKeyText(SDL_Keycode key, bool numLock) {
  if (key == SDLK_UNKNOWN) return {};
  for (const auto& k : kSdlCharacterKeys) {
    if (k.key == key) return std::string(1, k.text);
  }
  for (const SdlScanKey& k : kSdlScanKeys) {
    if (k.key == key || (!numLock && k.keypad == key)) return scanKeyText(k.scan);
  }
  return {};
}

// Malformed bytes are skipped one at a time; control characters are keys (they come as key
// presses), never text; characters that cannot be typed are dropped.
inline std::vector<std::string> textInputKeys(std::string_view utf8) {
  std::vector<std::string> keys;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> c = decodeUtf8(utf8, pos);
    if (!c) {
      ++pos;
      continue;
    }
    if (*c < 0x20 || *c == 0x7F) continue;
    std::string one;
    appendUtf8(one, *c);
    std::size_t at = 0;
    if (auto key = characterKeyText(one, at)) keys.push_back(std::move(*key));
  }
  return keys;
}

}  // namespace ventrask
