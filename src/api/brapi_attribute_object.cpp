// The attribute objects of the BrAPI germplasm attributes: each with its trait, method and
// scale inline. A locus's scale lists the catalogue's allele codes as its categories, labelled
// with their subunits and standard line; 1B/1R has its two values; the numbers have none.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/brapi_lines.h"
#include "api/brapi_mapping.h"
#include "display/windows1252_utf8.h"

namespace ventrask::brapi {

namespace {

// Field numbers within a catalogue row, as refs.allele takes them. Field 1 is the code itself,
// which locusCategories reads directly.
constexpr int kSubunitField = 2;
constexpr int kStandardLineField = 4;

std::string descriptionOf(const AttributeInfo& a) {
  if (a.locus > 0) {
    return "The allele of the glutenin locus " + std::string(a.name) +
           " as the database records it; a field with alternatives separated by \"/\" is kept "
           "as written, \"-\" marks an absent locus.";
  }
  // The index comes from the address of a, so a must be an element of kAttributes itself; a copy
  // would make the subtraction undefined. attributeObject keeps to this by binding a reference.
  switch (&a - kAttributes.data()) {
    case kRyeAttribute:
      return "The 1B/1R wheat-rye translocation, shown as Glu-B3 allele j: \"present\" when "
             "Glu-B3 is exactly j, \"possible\" when j is one of its alternatives (\"g/j\"), "
             "\"absent\" for any other Glu-B3 allele.";
    case kPayneAttribute:
      return "The Payne score of the HMW alleles Glu-A1, Glu-B1 and Glu-D1 (sum of the "
             "catalogue scores, alternatives averaged); absent where it cannot be computed.";
    case kRmaxAttribute:
      return "RMAX, the Protein Scoring System estimate of the maximum resistance; absent "
             "where not given.";
    // Takes whichever index has no case above, so a further attribute without a locus needs its
    // own case or it is described as EXT.
    default:
      return "EXT, the Protein Scoring System estimate of the extensibility; absent where not "
             "given.";
  }
}

// The label of one catalogue row of a code: its subunits and standard line.
std::string meaningOf(const ReferenceData& refs, int locus, int row) {
  // Stays empty when the row has neither text. The catalogue texts are Windows-1252 and are
  // converted here, since the label ends up in JSON.
  std::string label;
  const std::string& subunits = refs.allele(locus, row, kSubunitField);
  const std::string& standard = refs.allele(locus, row, kStandardLineField);
  if (!subunits.empty()) label = "subunits " + windows1252ToUtf8(subunits);
  if (!standard.empty()) {
    if (!label.empty()) label += "; ";
    label += "standard line " + windows1252ToUtf8(standard);
  }
  return label;
}

// Every value a locus may be served with: the catalogue's codes (a code listed twice is one
// category with both meanings), then each value the data holds that the catalogue does not
// ("-" for an absent locus, alternatives "a/b" as "a or b", codes it does not list).
Json locusCategories(int locus, const ReferenceData& refs, const std::set<std::string>& served) {
  // A vector searched linearly, not a map, so that the categories keep the catalogue's row order,
  // with the values found only in the data after them.
  std::vector<std::pair<std::string, std::string>> categories;  // (value, label), UTF-8
  // Rows count from 1, and rowCount is itself a valid row.
  for (int row = 1; row <= refs.rowCount(locus); ++row) {
    const std::string code = windows1252ToUtf8(refs.allele(locus, row, 1));
    if (code.empty()) continue;
    const std::string meaning = meaningOf(refs, locus, row);
    auto it = std::find_if(categories.begin(), categories.end(),
                           [&](const auto& c) { return c.first == code; });
    if (it == categories.end()) {
      categories.emplace_back(code, meaning);
    } else if (!meaning.empty() && it->second.find(meaning) == std::string::npos) {
      // A code listed with "subunits 7" and then "subunits 8" ends as "subunits 7 | subunits 8". A
      // row without a meaning, or with one the label already contains, adds nothing.
      it->second += it->second.empty() ? meaning : " | " + meaning;
    }
  }
  // The set yields each value once and in sorted order, so the extra categories come out in the
  // same order for the same data.
  for (const std::string& value : served) {
    if (std::any_of(categories.begin(), categories.end(),
                    [&](const auto& c) { return c.first == value; }))
      continue;
    std::string label;
    if (value == "-") {
      label = "absent locus";
    } else if (value.find('/') != std::string::npos) {
      // Splits at each slash: "g/j" gives "g" from 0 up to the slash at 1, then "j" from 2, so the
      // label is "g or j".
      std::size_t start = 0;
      while (true) {
        const std::size_t slash = value.find('/', start);
        if (!label.empty()) label += " or ";
        label += value.substr(start, slash - start);
        // Tested only after the append, so the piece behind the last slash is included; for it,
        // slash - start exceeds what is left and substr stops at the end.
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
    } else {
      label = "not in the catalogue";
    }
    categories.emplace_back(value, label);
  }
  Json out = Json::array();
  for (const auto& [value, label] : categories) out.push_back({{"label", label}, {"value", value}});
  return out;
}

// Only a locus attribute uses served. 1B/1R lists its three values even when no line has them, and
// any other attribute with locus 0 gets an empty array.
Json categoriesOf(int attribute, const ReferenceData& refs, const std::set<std::string>& served) {
  Json categories = Json::array();
  if (attribute == kRyeAttribute) {
    categories.push_back({{"label", "1B/1R translocation (Glu-B3 j)"}, {"value", "present"}});
    categories.push_back(
        {{"label", "possible 1B/1R translocation (j among the Glu-B3 alternatives)"},
         {"value", "possible"}});
    categories.push_back({{"label", "no 1B/1R translocation"}, {"value", "absent"}});
    return categories;
  }
  const int locus = kAttributes[attribute].locus;
  return locus == 0 ? categories : locusCategories(locus, refs, served);
}

}  // namespace

// Reads valueMask, records and payne of lines, so these must be filled before the call;
// BrapiLinesCache::current() does so. uriPrefix must end in a slash, because "attributes/" and the
// id are appended to it directly.
Json attributeObject(int attribute, const ReferenceData& refs, const std::string& uriPrefix,
                     const BrapiLines& lines) {
  // The values served for this attribute, and for a number their range.
  std::set<std::string> served;
  // Left unset until a line has a value, so that an attribute without numbers gets null limits and
  // not 0.
  std::optional<float> least, most;
  for (int position : lines.lines) {
    const int i = position - 1;
    // Attribute 3, for example, tests 1 << 3, which is 8. current() sets the bit only where
    // attributeValue returned a value, which is why the result can be dereferenced below without a
    // test.
    if (!(lines.valueMask[i] & (1u << attribute))) continue;
    if (kAttributes[attribute].dataType == "Numerical") {
      const float v = numericAttribute(attribute, lines.records[i], lines.payne[i]);
      // The first value sets both limits: 300, 250, 400 gives 300/300, then 250/300, then 250/400.
      if (!least || v < *least) least = v;
      if (!most || v > *most) most = v;
    } else {
      served.insert(*attributeValue(attribute, lines.records[i], lines.payne[i]));
    }
  }
  const AttributeInfo& a = kAttributes[attribute];
  // One id names the attribute, its method, its scale and its trait, so all four change together.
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
  // Overrides the class written above, which leaves Computation for the Payne score and Estimation
  // for the remaining attributes.
  if (a.locus > 0 || attribute == kRyeAttribute) method["methodClass"] = "Measurement";
  // minimumValue and maximumValue come from the lines served, not from a fixed range, so they can
  // change with the snapshot. Only the numerical branch sets them; a coded attribute has null
  // there and its values under categories.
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
       {{"categories", categoriesOf(attribute, refs, served)},
        {"max", nullptr},
        {"maximumValue", most ? Json(sevenDigits(*most)) : Json(nullptr)},
        {"min", nullptr},
        {"minimumValue", least ? Json(sevenDigits(*least)) : Json(nullptr)}}},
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
