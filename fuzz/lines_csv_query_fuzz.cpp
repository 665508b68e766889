// Fuzzes the CSV download's filters: the input is the query string of GET
// /export/lines.csv over a small fixture. The answer is the CSV (its header first) or a 400
// that says what is wrong.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "api/api_fixture.h"
#include "api/data_services.h"
#include "export/line_csv.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  static const DataServices* service = [] {
    test::writeBytes(fuzz::tempFolder() / "kincs.csv", test::kApiFixture);
    auto source = std::make_shared<const LineSnapshotSource>(fuzz::tempFolder());
    return new DataServices(source, ApiSettings{});
  }();
  http::Request request;
  request.method = "GET";
  request.path = "/export/lines.csv";
  request.query.assign(reinterpret_cast<const char*>(data), size);
  const std::optional<http::Response> answer = service->handle(request);
  if (!answer) std::abort();
  if (answer->status == 200) {
    static const std::string header = [] {
      std::string h;
      appendCsvHeader(h);
      return h;
    }();
    if (answer->body->compare(0, header.size(), header) != 0) std::abort();
  } else if (answer->status != 400 || answer->body->size() < 2) {
    std::abort();
  }
  return 0;
}
