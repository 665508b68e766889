// The germplasm calls: the listing (GET germplasm and POST search/germplasm) and one
// germplasm by its id. Each object is its line's precomputed text with the germplasmPUI of
// the address the client reached, so a page is written, not built.
#include <algorithm>
#include <string>
#include <vector>

#include "api/brapi_envelope.h"
#include "api/brapi_handlers.h"
#include "api/brapi_mapping.h"

namespace ventrask::brapi {

namespace {

bool germplasmMatches(const Criteria& c, int position, const BrapiLines& s,
                      const std::string& rootUri) {
  const std::string id = germplasmId(position);
  const LineRecord& r = s.records[position - 1];
  const std::string_view species = speciesOf(r);
  return c.accepts("germplasmDbId", id) && c.accepts("germplasmName", s.names[position - 1]) &&
         c.accepts("commonCropName", kCrop) && c.accepts("genus", kGenus) &&
         c.accepts("species", species) &&
         c.accepts("binomialName", std::string(kGenus) + " " + std::string(species)) &&
         c.accepts("germplasmPUI", rootUri + "germplasm/" + id) && !c.find("accessionNumber") &&
         !c.find("synonym");
}

// The text of a germplasm object with its PUI for this client.
void appendGermplasm(std::string& out, const BrapiLines& s, int position,
                     const std::string& escapedPuiPrefix) {
  out += s.germplasmHead[position - 1];
  out += '"';
  out += escapedPuiPrefix;
  out += germplasmId(position);
  out += '"';
  out += s.germplasmTail[position - 1];
}

std::string escapedInString(const std::string& text) {
  // The address is nearly always plain ASCII; anything else may be invalid UTF-8.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
  std::string quoted;
  if (ascii) {
    appendJsonString(quoted, text);
  } else {
    quoted = dumpJson(Json(text));
  }
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

const Listing* germplasmListing() {
  static const Listing listing{
      {{"germplasmDbId", "germplasmDbIds", "germplasmDbId"},
       {"germplasmName", "germplasmNames", "germplasmName"},
       {"commonCropName", "commonCropNames", "commonCropName"},
       {"species", "species", "species"},
       {"genus", "genus", "genus"},
       {"binomialName", "binomialNames", "binomialName"},
       {"germplasmPUI", "germplasmPUIs", "germplasmPUI"},
       {"accessionNumber", "accessionNumbers", "accessionNumber"},
       {"synonym", "synonyms", "synonym"}},
      {"collection", "parentDbId", "progenyDbId", "programDbId", "trialDbId", "studyDbId",
       "externalReferenceID", "externalReferenceId", "externalReferenceSource"},
      {"collections", "familyCodes", "instituteCodes", "parentDbIds", "progenyDbIds",
       "programDbIds", "programNames", "trialDbIds", "trialNames", "studyDbIds", "studyNames",
       "externalReferenceIDs", "externalReferenceIds", "externalReferenceSources"}};
  return &listing;
}

http::Response listGermplasm(const CallInput& input) {
  const BrapiLines& s = *input.lines;
  const Criteria& criteria = input.criteria;
  std::vector<int> matches;
  const bool all = criteria.fields.empty() && !criteria.nothing;
  if (!criteria.nothing && !all) {
    for (int position : s.lines)
      if (germplasmMatches(criteria, position, s, input.rootUri)) matches.push_back(position);
  }
  const std::vector<int>& listed = all ? s.lines : matches;
  const std::string prefix = escapedInString(input.rootUri + "germplasm/");
  return listResponse(input.paging, listed.size(), [&](std::string& out, std::size_t i) {
    appendGermplasm(out, s, listed[i], prefix);
  });
}

http::Response germplasmById(const CallInput& input) {
  const int position = positionOf(input.id, *input.lines);
  if (position == 0) return errorResponse(404, "no germplasm has that germplasmDbId");
  std::string text;
  appendGermplasm(text, *input.lines, position, escapedInString(input.rootUri + "germplasm/"));
  return singleResponse(text);
}

}  // namespace ventrask::brapi
