// The attribute objects of the BrAPI germplasm attributes: each with its trait, method and
// scale inline. A locus's scale lists the catalogue's allele codes as its categories, labelled
// with their subunits and standard line; 1B/1R has its two values; the numbers have none.
#include <algorithm>
#include <string>
#include <vector>

#include "api/brapi_mapping.h"
#include "display/windows1252_utf8.h"

namespace ventrask::brapi {

namespace {

constexpr int kSubunitField = 2;
constexpr int kStandardLineField = 4;

std::string descriptionOf(const AttributeInfo& a) {
  if (a.locus > 0) {
    return "The allele of the glutenin locus " + std::string(a.name) +
           " as the database records it; a field with alternatives separated by \"/\" is kept "
           "as written, \"-\" marks an absent locus.";
  }
  switch (&a - kAttributes.data()) {
    case kRyeAttribute:
      return "The 1B/1R wheat-rye translocation, shown as Glu-B3 allele j: \"present\" when "
             "Glu-B3 is exactly j, \"absent\" for any other Glu-B3 allele.";
    case kPayneAttribute:
      return "The Payne score of the HMW alleles Glu-A1, Glu-B1 and Glu-D1 (sum of the "
             "catalogue scores, alternatives averaged); absent where it cannot be computed.";
    case kRmaxAttribute:
      return "RMAX, the Protein Scoring System estimate of the maximum resistance; absent "
             "where not given.";
    default:
      return "EXT, the Protein Scoring System estimate of the extensibility; absent where not "
             "given.";
  }
}

Json categoriesOf(int attribute, const ReferenceData& refs) {
  Json categories = Json::array();
  const AttributeInfo& a = kAttributes[attribute];
  if (attribute == kRyeAttribute) {
    categories.push_back({{"label", "1B/1R translocation (Glu-B3 j)"}, {"value", "present"}});
    categories.push_back({{"label", "no 1B/1R translocation"}, {"value", "absent"}});
    return categories;
  }
  if (a.locus == 0) return categories;
  std::vector<std::string> seen;
  for (int row = 1; row <= refs.rowCount(a.locus); ++row) {
    const std::string& code = refs.allele(a.locus, row, 1);
    if (code.empty() || std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
    seen.push_back(code);
    std::string label;
    const std::string& subunits = refs.allele(a.locus, row, kSubunitField);
    const std::string& standard = refs.allele(a.locus, row, kStandardLineField);
    if (!subunits.empty()) label = "subunits " + windows1252ToUtf8(subunits);
    if (!standard.empty()) {
      if (!label.empty()) label += "; ";
      label += "standard line " + windows1252ToUtf8(standard);
    }
    categories.push_back({{"label", label}, {"value", windows1252ToUtf8(code)}});
  }
  return categories;
}

}  // namespace

Json attributeObject(int attribute, const ReferenceData& refs, const std::string& uriPrefix) {
  const AttributeInfo& a = kAttributes[attribute];
  const std::string id(a.id);
  const std::string name(a.name);
  const std::string description = descriptionOf(a);
  const bool numerical = a.dataType == "Numerical";
  Json method = {
      {"additionalInfo", Json::object()},
      {"bibliographicalReference", nullptr},
      {"description",
       a.locus > 0 ? "Allele as recorded in the curated glutenin database"
                   : (attribute == kRyeAttribute
                          ? "Derived from the Glu-B3 allele"
                          : (attribute == kPayneAttribute ? "Computed from the HMW glutenin alleles"
                                                          : "Protein Scoring System estimate"))},
      {"externalReferences", Json::array()},
      {"formula", nullptr},
      {"methodClass", attribute == kPayneAttribute ? "Computation" : "Estimation"},
      {"methodDbId", id},
      {"methodName", name + " method"},
      {"methodPUI", nullptr},
      {"ontologyReference", nullptr},
  };
  if (a.locus > 0 || attribute == kRyeAttribute) method["methodClass"] = "Measurement";
  Json scale = {
      {"additionalInfo", Json::object()},
      {"dataType", a.dataType},
      {"decimalPlaces", nullptr},
      {"externalReferences", Json::array()},
      {"ontologyReference", nullptr},
      {"scaleDbId", id},
      {"scaleName", numerical ? name + " value" : name + " codes"},
      {"scalePUI", nullptr},
      {"units", nullptr},
      {"validValues",
       {{"categories", categoriesOf(attribute, refs)},
        {"max", nullptr},
        {"maximumValue", nullptr},
        {"min", nullptr},
        {"minimumValue", nullptr}}},
  };
  Json trait = {
      {"additionalInfo", Json::object()},
      {"alternativeAbbreviations", Json::array()},
      {"attribute", nullptr},
      {"attributePUI", nullptr},
      {"entity", nullptr},
      {"entityPUI", nullptr},
      {"externalReferences", Json::array()},
      {"mainAbbreviation", name},
      {"ontologyReference", nullptr},
      {"status", nullptr},
      {"synonyms", Json::array()},
      {"traitClass", std::string(a.category)},
      {"traitDbId", id},
      {"traitDescription", description},
      {"traitName", name},
      {"traitPUI", nullptr},
  };
  return {
      {"additionalInfo", Json::object()},
      {"attributeCategory", std::string(a.category)},
      {"attributeDbId", id},
      {"attributeDescription", description},
      {"attributeName", name},
      {"attributePUI", uriPrefix + "attributes/" + id},
      {"commonCropName", kCrop},
      {"contextOfUse", Json::array()},
      {"defaultValue", nullptr},
      {"documentationURL", nullptr},
      {"externalReferences", Json::array()},
      {"growthStage", nullptr},
      {"institution", nullptr},
      {"language", nullptr},
      {"method", method},
      {"ontologyReference", nullptr},
      {"scale", scale},
      {"scientist", nullptr},
      {"status", nullptr},
      {"submissionTimestamp", nullptr},
      {"synonyms", Json::array()},
      {"trait", trait},
  };
}

}  // namespace ventrask::brapi
