// The sub-path the server is mounted under (--base-path), as a site's reverse proxy passes
// it through: "" for the root, else "/a/b" with no slash at the end. Requests are matched
// by cutting it off the front of their path; what is left is the path the server knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

// The normal form of a --base-path value ("/", "" give ""; "ventrask/" gives "/ventrask"),
// or nothing when it is not a plain path of letters, digits and "-._~" between slashes.
std::optional<std::string> normalBasePath(std::string_view text);

// The part of path below base: "/ventrask/x" under "/ventrask" is "/x", "/x" under "" is
// "/x"; the base itself without its slash ("/ventrask") gives ""; nothing when path lies
// outside base ("/ventraskx", "/other").
std::optional<std::string_view> pathBelow(std::string_view path, std::string_view base);

}  // namespace ventrask
