/*
 * Converts text between Windows-1252 and UTF-8 one character at a time, with cp1252ToUnicode as
 * the single table for both directions. Going back to Windows-1252 is all or nothing: one bad
 * sequence or unmappable character discards the whole result.
 */
#include "display/windows1252_utf8.h"

#include <array>
#include <cstdint>

#include "display/code_pages.h"
#include "display/utf8.h"

namespace ventrask {
namespace {

std::optional<std::uint8_t> windows1252ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  // ASCII has returned already, so at most the 128 upper bytes are searched.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (cp1252ToUnicode(static_cast<std::uint8_t>(b)) == c) return static_cast<std::uint8_t>(b);
  }
  return std::nullopt;
}

}  // namespace

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (byte < 0x80) {
      out += b;
    } else {
      appendUtf8(out, cp1252ToUnicode(byte));
    }
  }
  return out;
}

std::optional<std::string> utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> c = decodeUtf8(utf8, pos);
    if (!c) return std::nullopt;
    const std::optional<std::uint8_t> byte = windows1252ByteOf(*c);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string typedText(std::string_view text) {
  bool beyondAscii = false;
  for (char b : text) beyondAscii |= static_cast<unsigned char>(b) >= 0x80;
  if (!beyondAscii) return std::string(text);
  // "é" typed as C3 A9 becomes E9, while a lone E9 is not valid UTF-8 and comes back unchanged.
  return utf8ToWindows1252(text).value_or(std::string(text));
}

}  // namespace ventrask
