/*
 * Turns raw query text into decoded key and value pairs, in the order given and with repeated keys
 * kept, so each caller decides what a duplicate means. Splitting comes before decoding, and the
 * first broken pair ends the whole parse with an error.
 */
#include "api/query_string.h"

namespace ventrask::http {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must be present: "%41" passes at i = 0 with size 3, "%4" does not.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::variant<QueryParameters, QueryError> parseQueryString(std::string_view raw) {
  if (raw.size() > kMaxQueryBytes) {
    return QueryError{"the query string is longer than " + std::to_string(kMaxQueryBytes) +
                      " bytes"};
  }
  QueryParameters parameters;
  std::size_t start = 0;
  // An empty string, or one ending in '&', yields one last empty pair, which is skipped; start
  // then passes size() and ends the loop.
  while (start <= raw.size()) {
    std::size_t end = raw.find('&', start);
    if (end == std::string_view::npos) end = raw.size();
    const std::string_view pair = raw.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    if (parameters.size() == kMaxQueryParameters) {
      return QueryError{"more than " + std::to_string(kMaxQueryParameters) + " query parameters"};
    }
    const std::size_t equals = pair.find('=');
    // Decoding each side after the split keeps an escaped %26 or %3D as data. Without '=' the
    // whole pair is the key and the value is empty; "a=b=c" gives "a" and "b=c".
    auto key = percentDecode(pair.substr(0, equals), true);
    auto value = percentDecode(
        equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
    if (!key || !value) return QueryError{"a broken %-escape in the query string"};
    parameters.emplace_back(std::move(*key), std::move(*value));
  }
  return parameters;
}

}  // namespace ventrask::http
