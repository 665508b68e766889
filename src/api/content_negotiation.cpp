/*
 * Splits a comma-separated request header into lower-case items and puts a test to them until one
 * passes. The public functions differ only in that test, so splitting, trimming and the reading of
 * q happen in one place, anyItem. Of q only zero counts: other weights are not ranked, and the
 * order of the items matters to prefersHtml alone.
 */
#include "api/content_negotiation.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ventrask::http {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // tolower is defined for unsigned char values; a negative char passed to it would be undefined
  // behaviour.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct Item {
  std::string value;  // lower case, without parameters
  bool refused = false;  // q=0
};

// Calls f(item) for each item of a comma-separated header until f returns true.
template <typename F>
bool anyItem(std::string_view header, F f) {
  std::size_t start = 0;
  // With <=, a header ending in a comma gives one last empty part, which the check for an empty
  // value skips.
  while (start <= header.size()) {
    const std::size_t comma = header.find(',', start);
    std::string_view part = header.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t semicolon = part.find(';');
    Item item{lowered(trimmed(part.substr(0, semicolon))), false};
    if (semicolon != std::string_view::npos) {
      std::string params = lowered(part.substr(semicolon + 1));
      params.erase(std::remove(params.begin(), params.end(), ' '), params.end());
      const std::size_t q = params.find("q=");
      // "q=" counts only at the start or right after ";", so the tail of a longer parameter name
      // is not read as q.
      if (q != std::string::npos && (q == 0 || params[q - 1] == ';')) {
        const std::string_view value = std::string_view(params).substr(q + 2);
        // Only zeros and dots up to the next ";" refuse the item: "0" and "0.000" do, "0.5" does
        // not.
        item.refused = value.starts_with('0') &&
                       value.substr(0, value.find(';')).find_first_not_of("0.") == std::string_view::npos;
      }
    }
    if (!item.value.empty() && f(item)) return true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool acceptsType(std::string_view accept, std::string_view type) {
  if (trimmed(accept).empty()) return true;
  const std::string wanted = lowered(type);
  const std::string major = wanted.substr(0, wanted.find('/')) + "/*";
  return anyItem(accept, [&](const Item& item) {
    return !item.refused && (item.value == "*/*" || item.value == wanted || item.value == major);
  });
}

bool prefersHtml(std::string_view accept) {
  bool html = false;
  anyItem(accept, [&](const Item& item) {
    if (item.refused) return false;
    if (item.value == "application/json" || item.value == "application/*") return true;
    if (item.value == "text/html") {
      html = true;
      return true;
    }
    return false;
  });
  return html;
}

bool acceptsGzip(std::string_view acceptEncoding) {
  return anyItem(acceptEncoding, [](const Item& item) {
    return !item.refused && (item.value == "gzip" || item.value == "x-gzip");
  });
}

bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view etag) {
  return anyItem(ifNoneMatch, [&](const Item& item) {
    // Weak comparison, as If-None-Match asks: W/"x" matches "x".
    std::string_view tag = item.value;
    // anyItem has already lowered the header, so the prefix is "w/" here and etag is lowered
    // before the comparison.
    if (tag.starts_with("w/")) tag.remove_prefix(2);
    return tag == "*" || tag == lowered(etag);
  });
}

}  // namespace ventrask::http
