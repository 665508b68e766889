/*
 * Fills a map from tab-separated lines once, in the constructor, and answers lookups from it.
 */
#include "api/country_codes.h"

namespace ventrask {

CountryCodes::CountryCodes(std::string_view table) {
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    std::string_view line = table.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    // emplace keeps the first line of a name given twice. A name with nothing after its tab is
    // stored with an empty code, which of() reports as none.
    codes_.emplace(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
  }
}

std::optional<std::string_view> CountryCodes::of(std::string_view origin) const {
  const auto it = codes_.find(origin);
  if (it == codes_.end() || it->second.empty()) return std::nullopt;
  // The view points into the map, so it must not outlive this object.
  return std::string_view(it->second);
}

}  // namespace ventrask
