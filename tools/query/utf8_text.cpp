/*
 * Converts text between UTF-8 and Windows-1252 one character at a time, by way of its code point.
 * Towards Windows-1252, one malformed sequence or one character without a byte fails the whole
 * text. typedText softens this by keeping the typed bytes when the conversion fails.
 */
#include "utf8_text.h"

#include <array>
#include <cstdint>

#include "display/code_pages.h"

namespace ventrask {
namespace {

// Three bytes suffice, as Windows-1252 has no character above U+FFFF. The euro sign U+20AC becomes
// E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at pos, advancing pos; none for a malformed sequence.
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  int length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is malformed; this test also keeps the loop inside
  // s.
  if (pos + length > s.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: C0 AF would decode to 0x2F, below the 0x80
  // that two bytes must reach. Surrogates and values past 0x10FFFF are refused too.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += length;
  return c;
}

std::optional<std::uint8_t> windows1252ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  // Searches the upper half of the table backwards, from character to byte: U+20AC gives 0x80.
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

// Pure ASCII is the same in both encodings and is returned unchanged.
std::string typedText(std::string_view text) {
  bool beyondAscii = false;
  for (char b : text) beyondAscii |= static_cast<unsigned char>(b) >= 0x80;
  if (!beyondAscii) return std::string(text);
  return utf8ToWindows1252(text).value_or(std::string(text));
}

}  // namespace ventrask
