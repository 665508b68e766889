/*
 * Checks a parsed header and rewrites absolute targets. refuseFraming gathers the
 * Transfer-Encoding lines into one list of codings, tests that list in a fixed order, then counts
 * the Host fields; the first failed test becomes a response that closes the connection.
 * toOriginForm works separately, changing the request's target and Host in place.
 */
#include "platform/server/request_rules.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ventrask {

namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Every coding of every Transfer-Encoding line, in order, lower case, without parameters.
std::vector<std::string> transferCodings(const Request& header) {
  std::vector<std::string> codings;
  const auto lines = header.equal_range(bhttp::field::transfer_encoding);
  for (auto it = lines.first; it != lines.second; ++it) {
    std::string_view list = it->value();
    while (!list.empty()) {
      const auto comma = list.find(',');
      std::string_view item = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      item = trimmed(item.substr(0, item.find(';')));
      // Empty list items are skipped, so "gzip,, chunked" gives two codings and a blank header
      // value gives none.
      if (!item.empty()) codings.push_back(lowerCase(item));
    }
  }
  return codings;
}

bool knownCoding(const std::string& c) {
  static const char* const kKnown[] = {"chunked", "gzip", "x-gzip", "deflate", "compress",
                                       "x-compress"};
  return std::any_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return c == k; });
}

Response refusal(const Request& req, bhttp::status status, std::string_view text) {
  Response res = plainResponse(req, status, text);
  res.keep_alive(false);
  return res;
}

}  // namespace

std::optional<Response> refuseFraming(const Request& header) {
  const bool hasCodings = header.count(bhttp::field::transfer_encoding) > 0;
  if (hasCodings) {
    const std::vector<std::string> codings = transferCodings(header);
    if (header.version() < 11 || header.count(bhttp::field::content_length) > 0)
      return refusal(header, bhttp::status::bad_request,
                     "Transfer-Encoding is taken only on HTTP/1.1 and without Content-Length");
    // This comes before the test for a final chunked, so a lone "foo" is answered with 501 and a
    // lone "gzip" with 400.
    if (std::any_of(codings.begin(), codings.end(), [](const auto& c) { return !knownCoding(c); }))
      return refusal(header, bhttp::status::not_implemented, "unknown transfer coding");
    if (codings.empty() || codings.back() != "chunked")
      return refusal(header, bhttp::status::bad_request,
                     "a request's Transfer-Encoding must end with chunked");
    // Here every coding is known and the last is chunked, so "gzip, chunked" and "chunked,
    // chunked" both end in 501.
    if (codings.size() != 1)
      return refusal(header, bhttp::status::not_implemented, "only the chunked transfer coding is taken");
  }
  const std::size_t hosts = header.count(bhttp::field::host);
  // HTTP/1.0 may omit Host, but two are refused in any version.
  if (hosts > 1 || (header.version() >= 11 && hosts != 1))
    return refusal(header, bhttp::status::bad_request, "an HTTP/1.1 request needs exactly one Host");
  return std::nullopt;
}

bool toOriginForm(Request& req) {
  const std::string_view target = req.target();
  std::size_t schemeEnd = 0;
  if (target.size() >= 7 && lowerCase(target.substr(0, 7)) == "http://") {
    schemeEnd = 7;
  } else if (target.size() >= 8 && lowerCase(target.substr(0, 8)) == "https://") {
    schemeEnd = 8;
  } else {
    return true;  // the origin form (or "*", which no path matches)
  }
  const std::string_view rest = target.substr(schemeEnd);
  // npos is the largest size_t, so min picks whichever delimiter comes first, or npos when neither
  // is there and the rest is all authority.
  const std::size_t end = std::min(rest.find('/'), rest.find('?'));
  // authority and path are copies because target views the request's own storage, which the two
  // setters below may rewrite.
  const std::string authority(rest.substr(0, end));
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  std::string path(end == std::string_view::npos ? "" : rest.substr(end));
  // When "h:p?q" follows the scheme, the path is "?q" and becomes "/?q"; a bare "h:p" gives "/".
  if (path.empty() || path.front() == '?') path.insert(0, "/");
  req.set(bhttp::field::host, authority);
  req.target(path);
  return true;
}

}  // namespace ventrask
