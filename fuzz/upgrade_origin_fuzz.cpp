// Fuzzes the Origin check of session upgrades: the input is an Origin and a Host header
// (split at the first newline). Whatever they hold, a taken origin is one of the allowed, or
// names the very host the request was sent to.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/server/upgrade_origin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view origin = input.substr(0, newline);
  const std::string_view host = newline == std::string_view::npos ? "" : input.substr(newline + 1);
  static const std::vector<std::string> allowed = {"https://portal.example.org"};
  const bool taken = originAllowed(origin, host, allowed);
  if (origin.empty()) {
    if (!taken) std::abort();
    return 0;
  }
  auto normal = normalOrigin(origin);
  if (taken && !normal) std::abort();
  if (normal) {
    // The normal form is a fixed point, and it holds no path, user or blank.
    if (normalOrigin(*normal) != normal) std::abort();
    if (normal->find_first_of("/@ ?#", normal->find("://") + 3) != std::string::npos) std::abort();
    if (taken && *normal != allowed[0]) {
      // Taken for the served host: the same authority, but for the default port.
      const std::string authority = normal->substr(normal->find("://") + 3);
      std::string h(host);
      for (char& c : h)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (h != authority && h != authority + ":80" && h != authority + ":443") std::abort();
    }
  }
  return 0;
}
