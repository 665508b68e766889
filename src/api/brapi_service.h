// The BrAPI v2.1 web API under /brapi/v2/: read-only calls of the Core and Germplasm
// modules over the lines of kincs.csv (mapping in brapi_mapping.h). Each request is routed
// by its path segments to a call; a call answers from the shared snapshot of LineSource,
// writing the JSON text of the precomputed objects into the standard envelope. Searches
// (POST search/...) answer at once with 200 and the first page, as the standard allows; no
// search results are stored. Paths under /brapi/v2/ that name no call answer 404, methods a
// call does not take 405, both as the standard's error text; OPTIONS answers the CORS
// preflight. handle() keeps no state of its own, so any number of threads may call it.
#pragma once

#include <memory>
#include <optional>

#include "api/http_exchange.h"
#include "api/line_source.h"

namespace ventrask {

class BrapiService : public http::Service {
 public:
  static constexpr long kDefaultPageSize = 1000;
  static constexpr long kMaxPageSize = 10000;
  static constexpr long kMaxPage = 1000000000;
  static constexpr std::size_t kMaxBodyBytes = 65536;
  static constexpr int kMaxBodyDepth = 16;

  explicit BrapiService(std::shared_ptr<const LineSource> source);
  std::optional<http::Response> handle(const http::Request& request) const override;

 private:
  std::shared_ptr<const LineSource> source_;
};

}  // namespace ventrask
