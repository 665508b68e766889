// What a BrAPI request asks for: its paging and the conditions of a listing, read from the
// query string of a GET or the JSON body of a search POST. A listing call names the GET
// parameter and the search-body key of each field it filters on, and the documented ones it
// cannot hold (a condition on those leaves nothing to list). Every malformed value is an
// ApiError with the status and message of the answer.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/query_string.h"

namespace ventrask::brapi {

inline constexpr long kDefaultPageSize = 1000;
inline constexpr long kMaxPageSize = 10000;
inline constexpr long kMaxPage = 1000000000;
inline constexpr std::size_t kMaxBodyBytes = 65536;
inline constexpr int kMaxBodyDepth = 16;

struct ApiError {
  int status;
  std::string message;
};

struct Paging {
  long page = 0;
  long pageSize = kDefaultPageSize;
  std::string warning;  // why the page size served is not the one asked; empty when it is
};

// Field name -> accepted values: ORed within a field, ANDed between fields. A condition on a
// field the database holds no value for (programs, trials, external references, ...) leaves
// nothing to list.
struct Criteria {
  std::map<std::string, std::vector<std::string>, std::less<>> fields;
  bool nothing = false;

  const std::vector<std::string>* find(std::string_view field) const {
    const auto it = fields.find(field);
    return it == fields.end() ? nullptr : &it->second;
  }
  bool accepts(std::string_view field, std::string_view value) const;
};

struct FieldName {
  std::string_view parameter;  // empty when a GET cannot filter on it
  std::string_view bodyKey;
  std::string_view field;
};

struct Listing {
  std::vector<FieldName> fields;
  std::vector<std::string_view> unheldParameters;
  std::vector<std::string_view> unheldBodyKeys;
};

// The criteria and paging of a GET listing.
std::optional<ApiError> readParameters(const http::QueryParameters& parameters,
                                       const Listing& listing, Criteria& criteria, Paging& paging);

// The criteria and paging of a search body (empty: no conditions).
std::optional<ApiError> readSearchBody(std::string_view body, const Listing& listing,
                                       Criteria& criteria, Paging& paging);

}  // namespace ventrask::brapi
