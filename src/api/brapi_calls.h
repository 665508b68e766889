// The table of BrAPI calls: each call's service name (as serverinfo lists it), the methods it
// takes, the listing whose conditions it reads (none for the calls that take only paging), its
// handler, and for the reading of a kept search the search it reads. The service routes a path to one row and hands the handler what the request
// asks (CallInput); a handler writes the answer from the lines of the current snapshot.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/brapi_envelope.h"
#include "api/brapi_lines.h"
#include "api/brapi_request.h"
#include "api/http_exchange.h"

namespace ventrask::brapi {

struct CallInput {
  const http::Request& request;
  const BrapiLinesCache& cache;
  std::string rootUri;  // "http://host:port/base/brapi/v2/"
  Criteria criteria;
  Paging paging;
  std::string id;  // the call's {id} segment, decoded
  std::string searchResultsDbId;  // a search's id, for its answer to name
  std::shared_ptr<const BrapiLines> lines;  // set when the call reads the lines
  // What the answer's metadata.status says: the door's messages (the state of the file),
  // then the request's own (a page size served smaller than asked).
  StatusMessages status;
};

using Handler = http::Response (*)(const CallInput& input);

struct Call {
  std::string_view service;
  std::vector<std::string_view> methods;
  // Answers from the records (the others only when asked about lines).
  bool readsLines;
  const Listing* (*listing)();  // nullptr: only paging
  Handler handler;
  // For GET search/<entity>/{searchResultsDbId}: the search whose kept conditions it reads.
  std::string_view storedSearch = {};
  // Where a browser (Accept: text/html) is sent for the {id} instead: "lines/" for a
  // germplasm's own address, the line's page.
  std::string_view htmlPage = {};
};

const std::vector<Call>& brapiCalls();

// The call a path below /brapi/v2/ names, with the {id} segment it carries (still %-encoded).
struct Route {
  const Call* call = nullptr;
  std::string_view id;
};
Route routeOf(std::string_view pathBelowRoot);

}  // namespace ventrask::brapi
