/*
 * Matches a path, segment by segment, against one static table of calls and returns the row
 * together with the id taken from the path. segmentsOf splits both the path and a row's service
 * name, and routeOf takes the first row whose segments all agree. The HTTP method plays no part in
 * the match. The serverinfo answer is written from the same table, so a row added here is both
 * routable and listed there.
 */
#include "api/brapi_calls.h"

#include "api/brapi_handlers.h"

namespace ventrask::brapi {

namespace {

std::vector<std::string_view> segmentsOf(std::string_view path, std::size_t most) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // Stops at most + 1 pieces: with 3, "a/b/c/d/e" gives a, b, c, d. Four pieces are enough to fail
  // every pattern, since the longest has three.
  while (segments.size() <= most) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

}  // namespace

const std::vector<Call>& brapiCalls() {
  // Order matters: attributes/categories must stand before attributes/{attributeDbId}, which would
  // otherwise take "categories" as an id. The empty {} in the germplasm row fills storedSearch, so
  // that "lines/" lands in htmlPage.
  static const std::vector<Call> list = {
      {"serverinfo", {"GET"}, false, nullptr, serverInfo},
      {"commoncropnames", {"GET"}, false, nullptr, commonCropNames},
      {"germplasm", {"GET"}, true, germplasmListing, listGermplasm},
      {"germplasm/{germplasmDbId}", {"GET"}, true, nullptr, germplasmById, {}, "lines/"},
      {"germplasm/{germplasmDbId}/mcpd", {"GET"}, true, nullptr, germplasmMcpd},
      {"search/germplasm", {"POST"}, true, germplasmListing, listGermplasm},
      {"search/germplasm/{searchResultsDbId}", {"GET"}, true, nullptr, listGermplasm,
       "search/germplasm"},
      {"attributes", {"GET"}, true, attributeListing, listAttributes},
      {"attributes/categories", {"GET"}, false, nullptr, attributeCategories},
      {"attributes/{attributeDbId}", {"GET"}, true, nullptr, attributeById},
      {"attributevalues", {"GET"}, true, attributeValueListing, listAttributeValues},
      {"attributevalues/{attributeValueDbId}", {"GET"}, true, nullptr, attributeValueById},
      {"search/attributes", {"POST"}, true, attributeListing, listAttributes},
      {"search/attributes/{searchResultsDbId}", {"GET"}, true, nullptr, listAttributes,
       "search/attributes"},
      {"search/attributevalues", {"POST"}, true, attributeValueListing, listAttributeValues},
      {"search/attributevalues/{searchResultsDbId}", {"GET"}, true, nullptr, listAttributeValues,
       "search/attributevalues"},
  };
  return list;
}

Route routeOf(std::string_view pathBelowRoot) {
  // No call has more than three segments; a longer path is not split any further.
  const std::vector<std::string_view> segments = segmentsOf(pathBelowRoot, 3);
  for (const Call& call : brapiCalls()) {
    const std::vector<std::string_view> pattern = segmentsOf(call.service, 3);
    if (pattern.size() != segments.size()) continue;
    Route r{&call, {}};
    bool same = true;
    for (std::size_t i = 0; i < pattern.size() && same; ++i) {
      if (pattern[i].starts_with('{')) {
        // An empty segment is no id, so "germplasm/" matches no row.
        same = !segments[i].empty();
        // A view into the caller's path, valid only while that text lives.
        r.id = segments[i];
      } else {
        same = pattern[i] == segments[i];
      }
    }
    if (same) return r;
  }
  return {};
}

}  // namespace ventrask::brapi
