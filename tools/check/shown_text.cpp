/*
 * Makes raw file bytes printable for a finding, and tests whether a text is wholly one number.
 */
#include "shown_text.h"

#include <cstdio>

#include "display/windows1252_utf8.h"

namespace ventrask {

std::string shown(std::string_view bytes) {
  std::string escaped;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping comes before the conversion, while one char is still one Windows-1252 byte: a tab
    // becomes \x09, and bytes from 0x80 up are left for windows1252ToUtf8.
    if (byte < 32 || byte == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else {
      escaped += c;
    }
  }
  return '"' + windows1252ToUtf8(escaped) + '"';
}

bool isNumberText(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto digits = [&] {
    const std::size_t from = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "." and "+" fail.
  if (mantissa == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

}  // namespace ventrask
