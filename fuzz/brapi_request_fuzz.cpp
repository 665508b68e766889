// Fuzzes the BrAPI service with whole requests over a small fixture: the first byte picks
// the method, then the path below /brapi/v2/, the query string and the body, split at the
// first two newlines. Every answer has a status the service gives and, but for an empty
// answer to OPTIONS, a body that is JSON.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "api/api_fixture.h"
#include "api/data_services.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  static const DataServices* service = [] {
    test::writeBytes(fuzz::tempFolder() / "kincs.csv", test::kApiFixture);
    auto source = std::make_shared<const LineSnapshotSource>(fuzz::tempFolder());
    return new DataServices(source, ApiSettings{});
  }();
  if (size == 0) return 0;
  static const char* const methods[] = {"GET", "POST", "OPTIONS", "HEAD", "PUT", "DELETE", "PATCH"};
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto line = [&rest] {
    const std::size_t newline = rest.find('\n');
    std::string_view part = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    return std::string(part);
  };
  http::Request request;
  request.method = methods[data[0] % 7];
  request.path = "/brapi/v2/" + line();
  request.query = line();
  request.body = std::string(rest);
  request.contentType = "application/json";
  request.origin = "http://127.0.0.1:8080";
  const std::optional<http::Response> answer = service->handle(request);
  if (!answer) std::abort();  // everything under /brapi/v2/ is the service's
  switch (answer->status) {
    case 200: case 202: case 204: case 400: case 404: case 405: case 413: case 415:
      break;
    default:
      std::abort();
  }
  if (!answer->body->empty() && !nlohmann::json::accept(*answer->body)) std::abort();
  return 0;
}
