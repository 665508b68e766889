// The two code pages of the program's texts: console characters are code page 437, file
// texts Windows-1252. Each byte maps to one Unicode character. Tables are constant, so any
// number of sessions may use them at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

// Code page 437, with the graphic symbols of the console for 1-31 and 127; 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte that shows the character, or none. Control characters map to none.
std::optional<std::uint8_t> unicodeToCp437(char32_t c);
// Windows-1252; the five undefined bytes and everything outside 0x80-0x9F map as Latin-1.
char32_t cp1252ToUnicode(std::uint8_t byte);
// The Windows-1252 byte of the character, or none (C1 controls included).
std::optional<std::uint8_t> unicodeToCp1252(char32_t c);
// Typed key texts are UTF-8 characters (display/keys.h); names, panel texts and matching are
// Windows-1252. Converts each character (ASCII stays, a scan-code key stays as it came); a
// character Windows-1252 lacks (a box-drawing sign, a Greek letter) or a malformed byte
// becomes '?'.
std::string typedTextToCp1252(std::string_view key);
// The way back, for a Windows-1252 text shown in console cells: ASCII stays, a character code
// page 437 lacks becomes '?'.
std::string cp1252TextToConsole(std::string_view text);

}  // namespace ventrask
