/*
 * Answers a request in fixed steps: find the call, check the method, send browsers to the HTML
 * page, read the input, store or fetch the search, take the snapshot, run the call's handler. A
 * path outside /brapi/v2 gives nullopt, while an unknown call or bad input under it gets an error
 * answer. The requests share the line cache and the search store.
 */
#include "api/brapi_service.h"

#include <algorithm>
#include <variant>

#include "api/brapi_calls.h"
#include "api/brapi_envelope.h"
#include "api/brapi_mapping.h"
#include "api/content_negotiation.h"
#include "api/query_string.h"

namespace ventrask {

namespace {

using brapi::errorResponse;

constexpr std::string_view kRoot = "/brapi/v2";

// The call a path names; no call when the path is not under /brapi/v2 at all (nullopt).
std::optional<brapi::Route> routeOfPath(std::string_view path) {
  if (!path.starts_with(kRoot)) return std::nullopt;
  const std::string_view afterRoot = path.substr(kRoot.size());
  // Refuses a path such as "/brapi/v2x", which starts with the root but is not under it.
  if (!afterRoot.empty() && afterRoot[0] != '/') return std::nullopt;
  // "/brapi/v2" and "/brapi/v2/" name no call and give an empty Route.
  return afterRoot.size() > 1 ? brapi::routeOf(afterRoot.substr(1)) : brapi::Route{};
}

// Reads what the request asks into input; an error answer when it is malformed.
std::optional<http::Response> readInput(const brapi::Call& call, brapi::CallInput& input) {
  static const brapi::Listing kNoFilters;
  const brapi::Listing& listing = call.listing ? *call.listing() : kNoFilters;
  // The first method of a call decides where its input is read from, so the list must not be
  // empty. A POST takes its conditions and paging from the body, and its query string is not read.
  if (call.methods.front() == "POST") {
    if (auto error = readSearchBody(input.request.body, listing, input.criteria, input.paging))
      return errorResponse(error->status, error->message);
    return std::nullopt;
  }
  auto parsed = http::parseQueryString(input.request.query);
  if (auto* error = std::get_if<http::QueryError>(&parsed)) return errorResponse(400, error->message);
  if (auto error = readParameters(std::get<http::QueryParameters>(parsed), listing,
                                  input.criteria, input.paging))
    return errorResponse(error->status, error->message);
  return std::nullopt;
}

}  // namespace

BrapiService::BrapiService(std::shared_ptr<const LineSnapshotSource> source,
                           std::string publicBase)
    : lines_(std::move(source), std::move(publicBase)) {}

// Empty both for a path outside the root and for one that names no call.
std::vector<std::string_view> BrapiService::methodsAt(std::string_view path) const {
  const auto r = routeOfPath(path);
  return r && r->call ? r->call->methods : std::vector<std::string_view>{};
}

std::optional<http::Response> BrapiService::handle(const http::Request& request) const {
  return handle(request, {});
}

std::optional<http::Response> BrapiService::handle(const http::Request& request,
                                                   const brapi::StatusMessages& status) const {
  const auto r = routeOfPath(request.path);
  if (!r) return std::nullopt;
  if (!r->call) return errorResponse(404, "no BrAPI call at " + request.path.substr(0, 200));
  const brapi::Call& call = *r->call;

  // HEAD is checked as GET, so the calls need not list it; the request handed to the handler keeps
  // its own method.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  if (std::find(call.methods.begin(), call.methods.end(), method) == call.methods.end()) {
    http::Response refused = errorResponse(405, "the call " + std::string(call.service) +
                                                    " takes " + http::methodList(call.methods) +
                                                    ", not " + request.method.substr(0, 16));
    // A copy, since the call's own list must not gain OPTIONS.
    std::vector<std::string_view> allowed = call.methods;
    allowed.push_back("OPTIONS");
    refused.headers.emplace_back("Allow", http::methodList(allowed));
    return refused;
  }
  // Filled by position, so the order has to follow the members of CallInput.
  brapi::CallInput input{request, lines_, brapi::brapiRoot(lines_.publicBase()), {}, {}, {},
                         {}, nullptr, status};
  // A broken %-escape names nothing, as an id no line has.
  input.id = http::percentDecode(r->id, false).value_or("");
  // Comes before the input is read, so a malformed query does not stop the redirect.
  if (!call.htmlPage.empty() && http::prefersHtml(request.accept)) {
    http::Response see;
    see.status = 303;
    // Uses the id as it stood in the path, not the decoded one, so its escapes stay valid in the
    // new address.
    see.headers.emplace_back("Location", lines_.publicBase() + std::string(call.htmlPage) +
                                             std::string(r->id));
    // Tells caches that the answer at this address depends on the Accept header.
    see.headers.emplace_back("Vary", "Accept");
    return see;
  }
  // Has to run before the search is stored below, which keeps the criteria read here.
  if (auto error = readInput(call, input)) return error;
  if (!input.paging.warning.empty()) input.status.push_back({"WARNING", input.paging.warning});
  if (!call.storedSearch.empty()) {
    // The store matches the service as well as the id, so storedSearch must be the same text as
    // the service of the POST that stored the search.
    auto search = searches_.get(call.storedSearch, input.id);
    if (!search) return errorResponse(404, "no search has that searchResultsDbId (or it has expired)");
    // Only the conditions are replaced: the paging stays that of this GET, so one stored search
    // can be read page by page.
    input.criteria = std::move(search->criteria);
  } else if (call.methods.front() == "POST") {
    input.searchResultsDbId = searches_.put(call.service, input.criteria);
  }
  // Tested after a stored search is fetched, since its conditions may name lines too. Such a
  // condition needs the snapshot even when the call itself reads no lines.
  const bool asksLines = input.criteria.find("germplasmDbId") || input.criteria.find("germplasmName");
  if (call.readsLines || asksLines) {
    // Held for the whole request, so the answer comes from one snapshot even if a newer one
    // becomes current meanwhile.
    input.lines = lines_.current();
    if (!input.lines->snapshot->answerable()) {
      return errorResponse(503, "the line database " + lines_.source().file().filename().string() +
                                    " " + input.lines->snapshot->unanswerable());
    }
  }
  return call.handler(input);
}

}  // namespace ventrask
