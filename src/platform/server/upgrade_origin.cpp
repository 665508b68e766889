/*
 * Reduces origins and hosts to one spelling, so that plain string equality decides whether a page
 * may open a session. originAllowed() normalizes the origin, looks for it in the allowed list,
 * then compares its authority with the Host header normalized the same way. Text that does not
 * parse gives no value, and a present origin without one is refused.
 */
#include "platform/server/upgrade_origin.h"

#include <algorithm>

namespace ventrask {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Expects text already lowered; '/', '@' and blanks fail here, which keeps paths and user names
// out of an authority.
bool hostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool digits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// host[:port] (a name, an IPv4 address or a bracketed IPv6 address) without the scheme's
// default port; none when it holds anything else.
std::optional<std::string> normalAuthority(std::string_view text, std::string_view scheme) {
  std::string a = lower(text);
  if (a.empty() || a.size() > 255) return std::nullopt;
  std::size_t hostEnd = 0;
  if (a[0] == '[') {
    hostEnd = a.find(']');
    // An index below 2 means empty brackets, "[]".
    if (hostEnd == std::string::npos || hostEnd < 2) return std::nullopt;
    for (std::size_t i = 1; i < hostEnd; ++i)
      if (!(hostChar(a[i]) || a[i] == ':')) return std::nullopt;
    // Steps past the bracket, so that in both branches hostEnd is where a port's colon must stand.
    ++hostEnd;
  } else {
    hostEnd = a.find(':');
    if (hostEnd == std::string::npos) hostEnd = a.size();
    if (hostEnd == 0) return std::nullopt;
    for (std::size_t i = 0; i < hostEnd; ++i)
      if (!hostChar(a[i])) return std::nullopt;
  }
  if (hostEnd < a.size()) {
    // Refuses "host:" with no digits, and "[::1]x", where something other than a colon follows the
    // bracket.
    if (a[hostEnd] != ':' || !digits(std::string_view(a).substr(hostEnd + 1))) return std::nullopt;
    const std::string_view port = std::string_view(a).substr(hostEnd + 1);
    // "a.example:443" becomes "a.example" under https but keeps its port under http.
    if ((scheme == "https" && port == "443") || (scheme == "http" && port == "80"))
      a.resize(hostEnd);
  }
  return a;
}

}  // namespace

std::optional<std::string> normalOrigin(std::string_view text) {
  std::string_view scheme;
  if (text.size() >= 7 && lower(text.substr(0, 7)) == "http://") {
    scheme = "http";
  } else if (text.size() >= 8 && lower(text.substr(0, 8)) == "https://") {
    scheme = "https";
  } else {
    return std::nullopt;
  }
  std::string_view rest = text.substr(scheme.size() + 3);
  // Just one slash is dropped; a second one stays and fails the character test.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  auto authority = normalAuthority(rest, scheme);
  if (!authority) return std::nullopt;
  return std::string(scheme) + "://" + *authority;
}

bool originAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& allowed) {
  if (origin.empty()) return true;
  auto normal = normalOrigin(origin);
  if (!normal) return false;  // "null" (a sandboxed or file page) and anything malformed
  if (std::find(allowed.begin(), allowed.end(), *normal) != allowed.end()) return true;
  // The page's own server, reached directly or through a proxy that keeps the Host.
  const std::string_view scheme = normal->starts_with("https") ? "https" : "http";
  auto served = normalAuthority(host, scheme);
  return served && normal->substr(scheme.size() + 3) == *served;
}

}  // namespace ventrask
