// One HTTP exchange as plain values. The data services (the BrAPI web API, the CSV
// downloads) answer these without knowing the network library, so they are tested in-process
// and the server only moves bytes. A service is called from many connection threads at once,
// so its handle() keeps no per-call state in the object.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ventrask::http {

struct Request {
  std::string method;       // "GET", "POST", "OPTIONS", ...
  std::string path;         // the target's path below the server's base path, not decoded: "/brapi/v2/germplasm"
  std::string query;        // the raw query string after '?', not decoded; empty when none
  std::string body;
  std::string contentType;  // the Content-Type header, as sent
  std::string origin;       // the scheme and authority clients reach this server at: "http://127.0.0.1:8080"
  std::string basePath;     // the sub-path the server is mounted under ("" or "/ventrask")
};

struct Response {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
  std::string body;
};

class Service {
 public:
  virtual ~Service() = default;
  // The answer for a request whose path this service serves, or nothing.
  virtual std::optional<Response> handle(const Request& request) const = 0;
};

}  // namespace ventrask::http
