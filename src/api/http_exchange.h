// One HTTP exchange as plain values. The data services (the BrAPI web API, the CSV
// downloads) answer these without knowing the network library, so they are tested in-process
// and the server only moves bytes. An answer's body is shared and immutable, so a large answer
// kept per data snapshot goes to many connections without a copy. A service is called from
// many connection threads at once, so its handle() keeps no per-call state in the object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ventrask::http {

struct Request {
  std::string method;       // "GET", "POST", "OPTIONS", ...
  std::string path;         // the target's path below the server's base path, not decoded: "/brapi/v2/germplasm"
  std::string query;        // the raw query string after '?', not decoded; empty when none
  std::string body;
  std::string contentType;  // the Content-Type header, as sent
  std::string accept;          // the Accept header, as sent; empty when none
  std::string acceptEncoding;  // the Accept-Encoding header, as sent
  std::string ifNoneMatch;     // the If-None-Match header, as sent
  // The scheme and authority from the request's Host header ("http://127.0.0.1:8080"); a
  // client may send any, so no address the services write is made of it (ApiSettings is).
  std::string origin;
  std::string basePath;     // the sub-path the server is mounted under ("" or "/ventrask")
};

using Body = std::shared_ptr<const std::string>;

inline Body bodyOf(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

struct Response {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
  Body body = bodyOf({});
};

// "GET, OPTIONS": the methods as an Allow header lists them.
inline std::string methodList(const std::vector<std::string_view>& methods) {
  std::string text;
  for (std::string_view m : methods) {
    if (!text.empty()) text += ", ";
    text += m;
  }
  return text;
}

class Service {
 public:
  virtual ~Service() = default;
  // The answer for a request whose path this service serves, or nothing.
  virtual std::optional<Response> handle(const Request& request) const = 0;
  // The methods a path this service serves takes (OPTIONS not counted); empty when the
  // service serves no such path or answers no preflight there.
  virtual std::vector<std::string_view> methodsAt(std::string_view) const { return {}; }
};

}  // namespace ventrask::http
