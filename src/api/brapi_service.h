// The BrAPI v2.1 web API under /brapi/v2/: read-only calls of the Core and Germplasm
// modules over the lines of kincs.csv (mapping in brapi_mapping.h). A request is routed by
// its path to one row of the call table (brapi_calls.h); its paging and conditions are read
// (brapi_request.h) and the row's handler answers from the lines of the current snapshot in
// the standard envelope. Searches (POST search/...) answer at once with 200 and the first
// page, as the standard allows, and name a searchResultsDbId under which GET
// search/<entity>/{id} pages through the same search (brapi_search_store.h). Paths under /brapi/v2/ that name no call answer 404, methods a
// call does not take 405, both as the standard's error text. handle() keeps no state of its
// own, so any number of threads may call it.
#pragma once

#include <memory>
#include <optional>

#include "api/brapi_envelope.h"
#include "api/brapi_lines.h"
#include "api/brapi_search_store.h"
#include "api/http_exchange.h"

namespace ventrask {

class BrapiService : public http::Service {
 public:
  // publicBase: the address people reach the server at, ending in "/".
  BrapiService(std::shared_ptr<const LineSnapshotSource> source, std::string publicBase);
  std::optional<http::Response> handle(const http::Request& request) const override;
  // The same, with the messages every answer's metadata.status starts with.
  std::optional<http::Response> handle(const http::Request& request,
                                       const brapi::StatusMessages& status) const;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;
  // The derived lines, for the pages that name lines by the API's ids.
  const BrapiLinesCache& lines() const { return lines_; }

 private:
  BrapiLinesCache lines_;
  mutable brapi::SearchStore searches_;
};

}  // namespace ventrask
