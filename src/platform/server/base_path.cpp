/*
 * Brings a mount path into one fixed form and cuts that form off the front of request paths. The
 * two functions depend on each other: pathBelow compares plain text, so its base should be a
 * result of normalBasePath, which has a leading slash and no trailing one.
 */
#include "platform/server/base_path.h"

namespace ventrask {

namespace {

constexpr std::size_t kMaxBasePath = 200;

bool plainSegmentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::optional<std::string> normalBasePath(std::string_view text) {
  // Measured before the outer slashes are stripped, so they count towards the limit too.
  if (text.size() > kMaxBasePath) return std::nullopt;
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  std::string normal;
  while (!text.empty()) {
    const std::size_t slash = text.find('/');
    const std::string_view segment = text.substr(0, slash);
    // No empty, "." or ".." segment: a proxy or browser would fold those away, and then no
    // request would ever match.
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (char c : segment)
      if (!plainSegmentChar(c)) return std::nullopt;
    normal += '/';
    normal += segment;
    // For "a/b" the first pass appends "/a" and leaves "b"; the second finds no slash and takes
    // the rest. "a//b" leaves "/b", whose empty first segment is refused.
    text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
  }
  return normal;
}

std::optional<std::string_view> pathBelow(std::string_view path, std::string_view base) {
  if (!path.starts_with(base)) return std::nullopt;
  path.remove_prefix(base.size());
  // With an empty base nothing was cut, so this also refuses a non-empty path without a leading
  // slash.
  if (!path.empty() && path.front() != '/') return std::nullopt;
  return path;
}

}  // namespace ventrask
