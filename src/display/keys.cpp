/*
 * Turns key names and typed UTF-8 characters into key texts. keyText tries the name tables first
 * and falls back to a single character, which must use up the whole input.
 */
#include "display/keys.h"

#include <cstdint>

#include "display/code_pages.h"
#include "display/utf8.h"

namespace ventrask {

std::optional<std::string> keyTextForName(std::string_view name) {
#define VENTRASK_CHARACTER_NAME(n, byte, sdl) \
  if (name == #n) return std::string(1, char(byte));
  VENTRASK_CHARACTER_KEYS(VENTRASK_CHARACTER_NAME)
#undef VENTRASK_CHARACTER_NAME
#define VENTRASK_SCAN_NAME(n, code, sdl, keypad) \
  if (name == #n) return scanKeyText(ScanKey::n);
  VENTRASK_SCAN_KEYS(VENTRASK_SCAN_NAME)
#undef VENTRASK_SCAN_NAME
  return std::nullopt;
}

std::optional<std::string> characterKeyText(std::string_view utf8, std::size_t& pos) {
  const std::optional<char32_t> c = decodeUtf8(utf8, pos);
  if (!c) return std::nullopt;
  // The code pages only decide whether a character is accepted; the key text stays UTF-8.
  if (*c >= 0x80 && !unicodeToCp1252(*c) && !unicodeToCp437(*c)) return std::nullopt;
  std::string key;
  appendUtf8(key, *c);
  return key;
}

std::optional<std::string> keyText(std::string_view nameOrCharacter) {
  if (auto named = keyTextForName(nameOrCharacter)) return named;
  std::size_t pos = 0;
  auto key = characterKeyText(nameOrCharacter, pos);
  // Leftover bytes mean more than one character: "ab" stops at pos 1 of 2 and gives none.
  if (!key || pos != nameOrCharacter.size()) return std::nullopt;
  return key;
}

}  // namespace ventrask
