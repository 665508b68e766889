/*
 * Reduces a Host header's value to a bare lower-case host and decides whether it may be served.
 * Configured names and the header lose their capitals and brackets in the same way, so a plain
 * string comparison is enough. A host that is not listed still passes when it parses as an IP
 * address.
 */
#include "platform/server/host_names.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace ventrask {

namespace {

bool nameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool isAddress(const std::string& host) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(host, ec);
  return !ec;
}

}  // namespace

std::optional<std::string> hostOfHeader(std::string_view host) {
  std::string h;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    h = std::string(host.substr(1, close - 1));
    if (!isAddress(h)) return std::nullopt;
    port = host.substr(close + 1);
  } else {
    // An IPv6 address must come in brackets: a bare ::1 is cut at its first colon, which leaves an
    // empty host and so no result.
    const auto colon = host.find(':');
    h = std::string(host.substr(0, colon));
    port = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
  }
  // port still starts with its colon, so 6 characters leave room for five digits.
  if (!port.empty()) {
    if (port.front() != ':' || port.size() > 6 ||
        !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  for (char& c : h)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (h.empty()) return std::nullopt;
  // A colon still in h can only come from the bracketed form, already parsed as an address above.
  if (h.find(':') == std::string::npos && !std::all_of(h.begin(), h.end(), nameChar))
    return std::nullopt;
  return h;
}

AllowedHosts::AllowedHosts(const std::vector<std::string>& names) {
  names_ = {"localhost", "127.0.0.1", "::1"};
  for (const std::string& n : names) {
    std::string lower = n;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (lower.size() > 2 && lower.front() == '[' && lower.back() == ']')
      lower = lower.substr(1, lower.size() - 2);
    names_.push_back(lower);
  }
}

bool AllowedHosts::allows(std::string_view hostHeader) const {
  const std::optional<std::string> host = hostOfHeader(hostHeader);
  if (!host) return false;
  if (std::find(names_.begin(), names_.end(), *host) != names_.end()) return true;
  return isAddress(*host);
}

}  // namespace ventrask
