// UTF-8 encoding and decoding of single characters, for the dump, the script and the tools.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

// Code points that UTF-8 cannot carry (surrogates, past U+10FFFF) are written as U+FFFD.
void appendUtf8(std::string& out, char32_t c);
// Decodes one character at pos and advances pos; nullopt (pos unchanged) when the bytes there
// are not well-formed UTF-8.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& pos);

}  // namespace ventrask
