/*
 * Builds the JSON text of answers by appending to a string, so that ready-made item texts are
 * copied in without being parsed. appendMetadata writes up to the value of "result" and leaves the
 * text open there; listResponse and singleResponse write the outer brace before it, and the value
 * and closing braces after it. textList goes through listResponse, and every answer, errors
 * included, leaves through jsonResponse.
 */
#include "api/brapi_envelope.h"

#include <algorithm>
#include <ctime>

#include "api/brapi_mapping.h"

namespace ventrask::brapi {

namespace {

constexpr std::string_view kContext =
    R"("@context":["https://brapi.org/jsonld/context/metadata.jsonld"])";

void appendMetadata(std::string& out, long page, long pageSize, long totalCount, long totalPages,
                    const StatusMessages& status) {
  out += kContext;
  out += R"(,"metadata":{"datafiles":[],"pagination":{"currentPage":)";
  out += std::to_string(page);
  out += R"(,"pageSize":)";
  out += std::to_string(pageSize);
  out += R"(,"totalCount":)";
  out += std::to_string(totalCount);
  out += R"(,"totalPages":)";
  out += std::to_string(totalPages);
  out += R"(},"status":[)";
  for (std::size_t i = 0; i < status.size(); ++i) {
    out += i > 0 ? R"(,{"message":)" : R"({"message":)";
    appendJsonString(out, status[i].message);
    out += R"(,"messageType":)";
    appendJsonString(out, status[i].messageType);
    out += '}';
  }
  out += R"(]},"result":)";
}

}  // namespace

http::Response jsonResponse(int status, std::string body) {
  http::Response response;
  response.status = status;
  response.contentType = std::string(kJsonType);
  response.body = http::bodyOf(std::move(body));
  return response;
}

// The standard's error answer: a JSON string "ERROR - time - message".
http::Response errorResponse(int status, std::string_view message) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // If the conversion fails, stamp stays empty and the answer goes out without a time. gmtime_r
  // fills the local utc, so concurrent requests share no buffer.
  if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return jsonResponse(status, dumpJson(Json("ERROR - " + std::string(stamp) + " - " +
                                                   std::string(message))));
}

http::Response listResponse(const Paging& paging, std::size_t total,
                            const std::function<void(std::string&, std::size_t)>& item,
                            const StatusMessages& status, std::string_view searchResultsDbId) {
  // Must be at least 1, because totalPages divides by it.
  const std::size_t size = static_cast<std::size_t>(paging.pageSize);
  // A page past the end is cut to total, so first equals last and data is empty: with 41 items at
  // 20 a page, page 3 gives 41 and 41.
  const std::size_t first = std::min(total, static_cast<std::size_t>(paging.page) * size);
  const std::size_t last = std::min(total, first + size);
  // Rounds up: (41 + 19) / 20 is 3 pages, and no items give 0.
  const long totalPages = static_cast<long>((total + size - 1) / size);
  std::string out = "{";
  // The page size reported is the number of items on the page, as the standard asks; an
  // empty page reports the size asked, since clients read 0 as "not paged".
  const long reported = last > first ? static_cast<long>(last - first) : paging.pageSize;
  appendMetadata(out, paging.page, reported, static_cast<long>(total), totalPages, status);
  out += R"({"data":[)";
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) out += ',';
    item(out, i);
  }
  out += ']';
  if (!searchResultsDbId.empty()) {
    out += R"(,"searchResultsDbId":)";
    appendJsonString(out, searchResultsDbId);
  }
  out += "}}";
  return jsonResponse(200, std::move(out));
}

// resultJson must already be JSON text, as it is inserted unchanged. The pagination is all zeros,
// since there is nothing to page.
http::Response singleResponse(const std::string& resultJson, const StatusMessages& status) {
  std::string out = "{";
  appendMetadata(out, 0, 0, 0, 0, status);
  out += resultJson;
  out += "}";
  return jsonResponse(200, std::move(out));
}

http::Response textList(const Paging& paging, const std::vector<std::string>& texts,
                        const StatusMessages& status) {
  return listResponse(paging, texts.size(), [&](std::string& out, std::size_t i) {
    out += dumpJson(Json(texts[i]));
  }, status);
}

}  // namespace ventrask::brapi
