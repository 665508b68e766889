/*
 * Reads the conditions and paging of a request, from GET parameters or a JSON body, into a
 * Criteria and a Paging that the caller owns. Both readers end in checkPaging, so the same page
 * limits hold for either form. Names the listing does not know are passed over, while a condition
 * on an unheld one sets criteria.nothing instead of failing. An error can be returned after part
 * of the criteria is filled, so neither output should be used then.
 */
#include "api/brapi_request.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace ventrask::brapi {

namespace {

using Json = nlohmann::json;

// May change its argument: a page size of 50000 is cut to 10000 with a warning, whereas a size
// below 1 or a page out of range is refused.
std::optional<ApiError> checkPaging(Paging& p) {
  if (p.page < 0) return ApiError{400, "page must be 0 or more"};
  if (p.page > kMaxPage)
    return ApiError{400, "page must be at most " + std::to_string(kMaxPage)};
  if (p.pageSize < 1) return ApiError{400, "pageSize must be 1 or more"};
  if (p.pageSize > kMaxPageSize) {
    // Clients page through everything with one large size; serving the most keeps them going.
    p.warning = "pageSize " + std::to_string(p.pageSize) + " is above the most served, " +
                std::to_string(kMaxPageSize) + "; pages of " + std::to_string(kMaxPageSize) +
                " are served";
    p.pageSize = kMaxPageSize;
  }
  return std::nullopt;
}

// A GET list parameter's values: repeats and comma-separated lists alike. The whole value is
// kept too, so a name that holds a comma is still found.
void addListValues(std::vector<std::string>& values, const std::string& value) {
  // "a,b" adds "a,b", "a" and "b"; "a," adds "a,", "a" and an empty text.
  values.push_back(value);
  if (value.find(',') == std::string::npos) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    // After the last comma, comma is npos and the length is larger than what is left, so substr
    // takes the rest.
    values.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

std::optional<long> wholeNumber(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  // Twelve digits are far above every paging limit, so a number such as 5000000000 can still reach
  // checkPaging and get its message where long holds it.
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  long value = 0;
  const auto end = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so "10x" is refused by the pointer
  // test.
  if (end.ec != std::errc() || end.ptr != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

bool contains(const std::vector<std::string_view>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Whether a body nests deeper than the limit, read without parsing it.
bool nestsDeeperThan(std::string_view body, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the string and brackets
      // inside strings are not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 16, the seventeenth bracket open at once ends the scan.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<ApiError> readParameters(const http::QueryParameters& parameters,
                                       const Listing& listing, Criteria& criteria, Paging& paging) {
  bool pageGiven = false;
  bool sizeGiven = false;
  for (const auto& [key, value] : parameters) {
    if (key == "page" || key == "pageSize") {
      bool& given = key == "page" ? pageGiven : sizeGiven;
      // Paging can be given once, unlike the filters below, whose repeats add up.
      if (given) return ApiError{400, key + " given more than once"};
      given = true;
      const auto number = wholeNumber(value);
      if (!number) return ApiError{400, key + " must be a whole number"};
      (key == "page" ? paging.page : paging.pageSize) = *number;
      continue;
    }
    // Any value counts here, even an empty one; in a search body null and an empty list place no
    // condition.
    if (contains(listing.unheldParameters, key)) {
      criteria.nothing = true;
      continue;
    }
    for (const FieldName& f : listing.fields) {
      // A field that a GET cannot filter on has an empty parameter, which a parameter with an
      // empty name would otherwise match.
      if (!f.parameter.empty() && f.parameter == key) {
        addListValues(criteria.fields[std::string(f.field)], value);
      }
    }
  }
  return checkPaging(paging);
}

std::optional<ApiError> readSearchBody(std::string_view body, const Listing& listing,
                                       Criteria& criteria, Paging& paging) {
  if (body.size() > kMaxBodyBytes) {
    return ApiError{400, "the request body is longer than " +
                             std::to_string(kMaxBodyBytes) + " bytes"};
  }
  // The JSON reader would take a NUL byte for the end of the text and ignore what follows.
  if (body.find('\0') != std::string_view::npos) {
    return ApiError{400, "the request body is not valid JSON (it holds a NUL byte)"};
  }
  // Checked before parsing, so no deeply nested value is ever built.
  if (nestsDeeperThan(body, kMaxBodyDepth)) {
    return ApiError{400, "the request body nests deeper than " +
                             std::to_string(kMaxBodyDepth) + " levels"};
  }
  // With exceptions off, a syntax error gives a discarded value, tested next. An empty body reads
  // as {}.
  Json json = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
  if (json.is_discarded()) return ApiError{400, "the request body is not valid JSON"};
  if (!json.is_object()) return ApiError{400, "the request body must be a JSON object"};
  for (const auto& [key, value] : json.items()) {
    if (key == "page" || key == "pageSize") {
      if (value.is_null()) continue;
      if (!value.is_number_integer()) return ApiError{400, key + " must be a whole number"};
      // Bounded first, so a huge number stays huge rather than wrapping.
      const std::int64_t number = value.is_number_unsigned()
                                      ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                            value.get<std::uint64_t>(), kMaxPage + 1))
                                      : value.get<std::int64_t>();
      // The bounds lie one step outside the valid pages, so checkPaging still refuses them: page
      // -5 becomes -1, and 5000000000 becomes 1000000001.
      const long bounded =
          static_cast<long>(std::clamp<std::int64_t>(number, -1, kMaxPage + 1));
      (key == "page" ? paging.page : paging.pageSize) = bounded;
      continue;
    }
    const FieldName* field = nullptr;
    for (const FieldName& f : listing.fields)
      if (f.bodyKey == key) field = &f;
    const bool unheld = contains(listing.unheldBodyKeys, key);
    if (!field && !unheld) continue;  // not a key of this search
    if (value.is_null()) continue;
    if (!value.is_array()) return ApiError{400, key + " must be a list of texts"};
    // Items are checked before the unheld test, so a malformed list is an error even for a key
    // that is not held.
    for (const Json& item : value) {
      if (!item.is_string()) return ApiError{400, key + " must be a list of texts"};
    }
    if (value.empty()) continue;  // an empty list places no condition
    if (unheld) {
      criteria.nothing = true;
      continue;
    }
    // field is not null here: a key without one was either passed over or handled as unheld above.
    auto& values = criteria.fields[std::string(field->field)];
    for (const Json& item : value) values.push_back(item.get<std::string>());
  }
  return checkPaging(paging);
}

// A field without a condition accepts every value; otherwise the match is exact, case included.
// The nothing flag is not looked at, so callers test it themselves.
bool Criteria::accepts(std::string_view field, std::string_view value) const {
  const auto* values = find(field);
  return !values || std::find(values->begin(), values->end(), value) != values->end();
}

}  // namespace ventrask::brapi
