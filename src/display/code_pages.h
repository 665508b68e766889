// The two code pages of the program's texts: console characters are code page 437, file
// texts Windows-1252. Each byte maps to one Unicode character.
#pragma once

#include <cstdint>
#include <optional>

namespace ventrask {

// Code page 437, with the graphic symbols of the console for 1-31 and 127; 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte that shows the character, or none. Control characters map to none.
std::optional<std::uint8_t> unicodeToCp437(char32_t c);
// Windows-1252; the five undefined bytes and everything outside 0x80-0x9F map as Latin-1.
char32_t cp1252ToUnicode(std::uint8_t byte);

}  // namespace ventrask
