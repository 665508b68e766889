// The germplasm calls: the listing (GET germplasm, POST search/germplasm and the reading of a
// kept search), one germplasm by its id, and its passport data in the FAO/Bioversity MCPD
// form. Each object is its line's text, written once per snapshot, so a page is copied, not
// built.
#include <algorithm>
#include <string>
#include <vector>

#include "api/brapi_envelope.h"
#include "api/brapi_handlers.h"
#include "api/brapi_mapping.h"
#include "display/windows1252_utf8.h"

namespace ventrask::brapi {

namespace {

// All conditions must hold. position counts from 1, so the arrays are read at position - 1. A
// condition on accessionNumber or synonym rejects the line whatever value it asks for.
bool germplasmMatches(const Criteria& c, int position, const BrapiLines& s,
                      const std::string& rootUri) {
  const std::string& id = germplasmId(s, position);
  const std::string_view species = taxonOf(s.records[position - 1]).species;
  return c.accepts("germplasmDbId", id) && c.accepts("germplasmName", s.names[position - 1]) &&
         c.accepts("commonCropName", kCrop) && c.accepts("genus", kGenus) &&
         c.accepts("species", species) &&
         c.accepts("binomialName", std::string(kGenus) + " " + std::string(species)) &&
         c.accepts("germplasmPUI", rootUri + "germplasm/" + id) && !c.find("accessionNumber") &&
         !c.find("synonym");
}

// The breeding institutes the origins name, by their FAO WIEWS codes.
struct Institute {
  std::string_view origin;
  std::string_view code;
  std::string_view name;
};
// The record's origin must equal the entry exactly, so another spelling or letter case finds no
// institute.
constexpr Institute kInstitutes[] = {
    {"CIMMYT", "MEX002", "International Maize and Wheat Improvement Center (CIMMYT)"},
};

}  // namespace

const Listing* germplasmListing() {
  // Each field of the first group is tested by name in germplasmMatches, so one added here needs a
  // test there too, or it would filter nothing. The object is static, so the pointer returned
  // stays valid.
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
  // Three cases: criteria that allow nothing leave matches empty, no conditions list every line
  // untested, and otherwise each line is tested. The nothing flag has to be part of this test,
  // since such criteria without fields would otherwise read as "all".
  const bool all = criteria.fields.empty() && !criteria.nothing;
  if (!criteria.nothing && !all) {
    for (int position : s.lines)
      if (germplasmMatches(criteria, position, s, input.rootUri)) matches.push_back(position);
  }
  // A reference, so listing everything does not copy the positions.
  const std::vector<int>& listed = all ? s.lines : matches;
  return listResponse(input.paging, listed.size(), [&](std::string& out, std::size_t i) {
    // i counts within the listing, while listed[i] is a position: with matches 3 and 8, i = 1
    // copies germplasm[7].
    out += s.germplasm[listed[i] - 1];
  }, input.status, input.searchResultsDbId);
}

http::Response germplasmById(const CallInput& input) {
  const int position = positionOf(input.id, *input.lines);
  // Positions start at 1, so 0 is free to mean that no line has the id; it must be caught before
  // the subtraction below.
  if (position == 0) return errorResponse(404, "no germplasm has that germplasmDbId");
  return singleResponse(input.lines->germplasm[position - 1], input.status);
}

}  // namespace ventrask::brapi

namespace ventrask::brapi {

// Unlike the other germplasm answers, this object is built from the record on each request. The
// name was already converted to UTF-8 when the snapshot was derived, but origin is still
// Windows-1252 and is converted for remarks.
http::Response germplasmMcpd(const CallInput& input) {
  const BrapiLines& s = *input.lines;
  const int position = positionOf(input.id, s);
  if (position == 0) return errorResponse(404, "no germplasm has that germplasmDbId");
  const LineRecord& r = s.records[position - 1];
  const Taxon& taxon = taxonOf(r);
  const auto country = input.cache.countries().of(r.origin);
  // Stays an empty array when the origin names no listed institute.
  Json institutes = Json::array();
  for (const Institute& i : kInstitutes)
    if (r.origin == i.origin) institutes.push_back({{"instituteCode", i.code}, {"instituteName", i.name}});
  // An absent text is served as null and not as an empty string.
  auto textOrNull = [](std::string_view text) { return text.empty() ? Json(nullptr) : Json(text); };
  // The country is null both when the lookup finds none and when it finds an empty one. The
  // subtaxon's authority is dropped when there is no subtaxon, so it never stands alone.
  const Json mcpd = {
      {"accessionNames", s.names[position - 1].empty() ? Json::array() : Json::array({s.names[position - 1]})},
      {"accessionNumber", nullptr},
      {"acquisitionDate", nullptr},
      {"acquisitionSourceCode", nullptr},
      {"alternateIDs", Json::array()},
      {"ancestralData", nullptr},
      {"biologicalStatusOfAccessionCode", nullptr},
      {"breedingInstitutes", institutes},
      {"collectingInfo", nullptr},
      {"commonCropName", kCrop},
      {"countryOfOrigin", country && !country->empty() ? Json(*country) : Json(nullptr)},
      {"donorInfo", nullptr},
      {"genus", kGenus},
      {"germplasmDbId", germplasmId(s, position)},
      {"germplasmPUI", input.rootUri + "germplasm/" + germplasmId(s, position)},
      {"instituteCode", nullptr},
      {"mlsStatus", nullptr},
      {"remarks", r.origin.empty() ? Json(nullptr) : Json("origin: " + windows1252ToUtf8(r.origin))},
      {"safetyDuplicateInstitutes", Json::array()},
      {"species", taxon.species},
      {"speciesAuthority", taxon.speciesAuthority},
      {"storageTypeCodes", Json::array()},
      {"subtaxon", textOrNull(taxon.subtaxa)},
      {"subtaxonAuthority", textOrNull(taxon.subtaxa.empty() ? std::string_view{} : taxon.subtaxaAuthority)},
  };
  return singleResponse(dumpJson(mcpd), input.status);
}

}  // namespace ventrask::brapi
