// The parameters of a request's query string (application/x-www-form-urlencoded): pairs
// split at '&' and the first '=', each side percent-decoded with '+' as a blank. Any bytes
// are accepted; a string too long, too many pairs or a broken %-escape is an error with a
// message for the 400 answer. Decoded texts may hold any bytes, including invalid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ventrask::http {

inline constexpr std::size_t kMaxQueryBytes = 8192;
inline constexpr std::size_t kMaxQueryParameters = 64;

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

struct QueryError {
  std::string message;
};

std::variant<QueryParameters, QueryError> parseQueryString(std::string_view raw);

// The text with %XX escapes decoded ('+' as a blank when plusIsBlank); none when an escape
// is broken.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsBlank);

}  // namespace ventrask::http
