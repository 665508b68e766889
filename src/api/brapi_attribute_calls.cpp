// The germplasm attribute calls: the ten attributes (listed, by id, their categories) and
// their values, one per line and attribute where the line has a value. Conditions on
// germplasm narrow the attributes to those the named lines have a value of.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/brapi_envelope.h"
#include "api/brapi_handlers.h"
#include "api/brapi_mapping.h"

namespace ventrask::brapi {

namespace {

std::string methodNameOf(int a) {
  return std::string(kAttributes[a].name) + " method";
}
std::string scaleNameOf(int a) {
  return std::string(kAttributes[a].name) +
         (kAttributes[a].dataType == "Numerical" ? " value" : " codes");
}

// The attribute-level conditions (not those on germplasm or values).
bool attributeMatches(const Criteria& c, int a, const std::string& rootUri) {
  // The conditions are joined by "and". Trait, method and scale ids have no test of their own,
  // because the listings below map them to attributeDbId.
  const auto& info = kAttributes[a];
  return c.accepts("attributeDbId", info.id) && c.accepts("attributeName", info.name) &&
         c.accepts("attributeCategory", info.category) && c.accepts("dataType", info.dataType) &&
         c.accepts("commonCropName", kCrop) &&
         c.accepts("attributePUI", rootUri + "attributes/" + std::string(info.id)) &&
         c.accepts("methodName", methodNameOf(a)) && c.accepts("scaleName", scaleNameOf(a));
}

// The lines named by germplasmDbId conditions (all lines when there are none), ascending.
std::vector<int> candidateLines(const Criteria& c, const BrapiLines& s) {
  // Names are not looked at here, so callers must test germplasmName themselves.
  const auto* ids = c.find("germplasmDbId");
  if (!ids) return s.lines;
  std::vector<int> positions;
  // Position 0 means that no line has the id, and such ids are dropped. Positions count from 1,
  // while the arrays of BrapiLines start at 0.
  for (const std::string& id : *ids)
    if (int p = positionOf(id, s)) positions.push_back(p);
  // An id given twice would list its line twice: 7, 3, 7 becomes 3, 7. unique() drops only
  // neighbours, so the sort has to come first.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

}  // namespace

const Listing* attributeListing() {
  // The third name of a row is the one the handlers look up, so several parameters share a
  // condition: traitDbId, methodDbId and scaleDbId all end up as attributeDbId. A new third name
  // needs a matching test in attributeMatches() or the handlers.
  static const Listing listing{
      {{"attributeDbId", "attributeDbIds", "attributeDbId"},
       {"attributeName", "attributeNames", "attributeName"},
       {"attributeCategory", "attributeCategories", "attributeCategory"},
       {"attributePUI", "attributePUIs", "attributePUI"},
       {"commonCropName", "commonCropNames", "commonCropName"},
       {"", "dataTypes", "dataType"},
       {"traitDbId", "traitDbIds", "attributeDbId"},
       {"methodDbId", "methodDbIds", "attributeDbId"},
       {"scaleDbId", "scaleDbIds", "attributeDbId"},
       {"traitName", "traitNames", "attributeName"},
       {"methodName", "methodNames", "methodName"},
       {"scaleName", "scaleNames", "scaleName"},
       {"", "traitClasses", "attributeCategory"},
       {"germplasmDbId", "germplasmDbIds", "germplasmDbId"},
       {"", "germplasmNames", "germplasmName"}},
      {"methodPUI", "scalePUI", "traitPUI", "programDbId", "externalReferenceID",
       "externalReferenceId", "externalReferenceSource"},
      {"methodPUIs", "scalePUIs", "traitPUIs", "ontologyDbIds", "programDbIds", "programNames",
       "trialDbIds", "trialNames", "studyDbIds", "studyNames", "studyDbId", "traitAttributes",
       "traitAttributePUIs", "traitEntities", "traitEntityPUIs", "externalReferenceIDs",
       "externalReferenceIds", "externalReferenceSources"}};
  return &listing;
}

const Listing* attributeValueListing() {
  // The attribute conditions from these rows go through the same attributeMatches() as above;
  // listAttributeValues() adds those on lines and value ids.
  static const Listing listing{
      {{"attributeValueDbId", "attributeValueDbIds", "attributeValueDbId"},
       {"attributeDbId", "attributeDbIds", "attributeDbId"},
       {"attributeName", "attributeNames", "attributeName"},
       {"germplasmDbId", "germplasmDbIds", "germplasmDbId"},
       {"germplasmName", "germplasmNames", "germplasmName"},
       {"commonCropName", "commonCropNames", "commonCropName"},
       {"", "dataTypes", "dataType"},
       {"", "traitClasses", "attributeCategory"},
       {"", "traitDbIds", "attributeDbId"},
       {"", "methodDbIds", "attributeDbId"},
       {"", "scaleDbIds", "attributeDbId"}},
      {"programDbId", "externalReferenceID", "externalReferenceId", "externalReferenceSource"},
      {"programDbIds", "programNames", "ontologyDbIds", "externalReferenceIDs",
       "externalReferenceIds", "externalReferenceSources"}};
  return &listing;
}

http::Response listAttributes(const CallInput& input) {
  const Criteria& criteria = input.criteria;
  std::vector<int> matches;
  if (!criteria.nothing) {
    // Bit a stands for attribute a, so 16 bits have room for the ten. Without a germplasm
    // condition all of them stay set.
    std::uint16_t held = 0xFFFF;
    const BrapiLines& s = *input.lines;
    if (criteria.find("germplasmDbId") || criteria.find("germplasmName")) {
      // Only the attributes that one of the named lines has a value of.
      held = 0;
      // Lines with masks 0b0011 and 0b0100 give 0b0111, so attributes 0, 1 and 2 stay. With a name
      // condition alone, candidateLines() gives all lines and the name test picks among them.
      for (int p : candidateLines(criteria, s))
        if (criteria.accepts("germplasmName", s.names[p - 1])) held |= s.valueMask[p - 1];
    }
    for (int a = 0; a < kAttributeCount; ++a)
      if ((held & (1u << a)) && attributeMatches(criteria, a, input.rootUri)) matches.push_back(a);
  }
  // When criteria.nothing is set, matches is empty and the answer is still a list, with a count of
  // 0.
  return listResponse(input.paging, matches.size(), [&](std::string& out, std::size_t i) {
    out += input.lines->attributes[matches[i]];
  }, input.status, input.searchResultsDbId);
}

http::Response attributeCategories(const CallInput& input) {
  std::vector<std::string> categories;
  for (const auto& a : kAttributes) {
    // Categories keep the order in which they first appear in kAttributes.
    if (std::find(categories.begin(), categories.end(), a.category) == categories.end())
      categories.emplace_back(a.category);
  }
  return textList(input.paging, categories, input.status);
}

http::Response attributeById(const CallInput& input) {
  const int a = attributeWithId(input.id);
  // A negative index means an unknown id and must be caught before it is used as a subscript.
  if (a < 0) return errorResponse(404, "no attribute has that attributeDbId");
  return singleResponse(input.lines->attributes[a], input.status);
}

http::Response listAttributeValues(const CallInput& input) {
  const BrapiLines& s = *input.lines;
  const Criteria& criteria = input.criteria;
  std::vector<std::pair<int, int>> matches;  // (position, attribute), in that order
  if (!criteria.nothing) {
    // The attribute conditions do not depend on the line, so they are worked out once as a mask.
    std::uint16_t wanted = 0;
    for (int a = 0; a < kAttributeCount; ++a)
      if (attributeMatches(criteria, a, input.rootUri)) wanted |= 1u << a;
    std::set<std::pair<int, int>> named;
    const auto* valueIds = criteria.find("attributeValueDbId");
    if (valueIds) {
      // attributeValueOf() gives (attribute, position); the pair is turned round so that the set
      // sorts by line first. Ids that name no value are dropped.
      for (const std::string& id : *valueIds)
        if (auto v = attributeValueOf(id, s)) named.insert({v->second, v->first});
    }
    std::vector<int> positions;
    if (valueIds) {
      for (const auto& [p, a] : named) positions.push_back(p);
      // The set is in line order, so equal positions are neighbours and need no sort: (3,0),
      // (3,4), (8,1) gives 3, 3, 8 and then 3, 8.
      positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    } else {
      positions = candidateLines(criteria, s);
    }
    for (int p : positions) {
      // The id test is needed for lines that came from value ids, since those did not pass through
      // candidateLines().
      if (!criteria.accepts("germplasmDbId", germplasmId(s, p)) ||
          !criteria.accepts("germplasmName", s.names[p - 1]))
        continue;
      const std::uint16_t mask = s.valueMask[p - 1] & wanted;
      for (int a = 0; a < kAttributeCount; ++a) {
        if (!(mask & (1u << a))) continue;
        if (valueIds && !named.contains({p, a})) continue;
        matches.emplace_back(p, a);
      }
    }
  }
  return listResponse(input.paging, matches.size(), [&](std::string& out, std::size_t i) {
    // The pairs hold the position first, the reverse of the argument order.
    appendAttributeValue(out, matches[i].second, matches[i].first, s);
  }, input.status, input.searchResultsDbId);
}

http::Response attributeValueById(const CallInput& input) {
  const auto value = attributeValueOf(input.id, *input.lines);
  if (!value) return errorResponse(404, "no attribute value has that attributeValueDbId");
  std::string text;
  appendAttributeValue(text, value->first, value->second, *input.lines);
  return singleResponse(text, input.status);
}

}  // namespace ventrask::brapi
