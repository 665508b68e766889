// The standard's envelope around every BrAPI answer: "@context", "metadata" with the
// pagination and status, and "result" (an object, or {"data": [...]} for a list). Errors are
// the standard's JSON string "ERROR - time - message". Lists are written item by item into
// one text, since a page may hold thousands of objects. metadata.status holds the messages the
// caller passes, in their order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/brapi_request.h"
#include "api/http_exchange.h"

namespace ventrask::brapi {

inline constexpr std::string_view kJsonType = "application/json";

// One message of metadata.status.
struct StatusMessage {
  std::string messageType;  // "INFO", "WARNING" or "ERROR"
  std::string message;
};
using StatusMessages = std::vector<StatusMessage>;

http::Response jsonResponse(int status, std::string body);
http::Response errorResponse(int status, std::string_view message);

// A list answer: the page of the items [0, total) that paging names, each written by item(i);
// a search's answer names the stored search it can be read again from.
http::Response listResponse(const Paging& paging, std::size_t total,
                            const std::function<void(std::string&, std::size_t)>& item,
                            const StatusMessages& status, std::string_view searchResultsDbId = {});
// A list of JSON strings.
http::Response textList(const Paging& paging, const std::vector<std::string>& texts,
                        const StatusMessages& status);
// A single answer around the JSON text of its result.
http::Response singleResponse(const std::string& resultJson, const StatusMessages& status);

}  // namespace ventrask::brapi
