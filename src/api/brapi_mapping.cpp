#include "api/brapi_mapping.h"

#include <algorithm>
#include <charconv>

#include "api/line_source.h"
#include "domain/line_match.h"
#include "export/line_csv.h"
#include "export/utf8_text.h"
#include "screens/info/citation_printer.h"

namespace ventrask::brapi {

namespace {

constexpr int kSourceSlots = 7;
constexpr int kSubunitField = 2;
constexpr int kStandardLineField = 4;

std::string sevenDigits(float value) {
  std::string text;
  appendSevenDigits(text, value);
  return text;
}

Json emptyList() {
  return Json::array();
}
Json emptyObject() {
  return Json::object();
}

Json nullOr(const std::optional<std::string_view>& text) {
  return text ? Json(std::string(*text)) : Json(nullptr);
}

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

int attributeWithId(std::string_view id) {
  for (int a = 0; a < kAttributeCount; ++a)
    if (kAttributes[a].id == id) return a;
  return -1;
}

std::string_view speciesOf(const LineRecord& record) {
  return isDurum(record) ? "durum" : "aestivum";
}

std::string germplasmId(int position) {
  return std::to_string(position);
}

int positionOf(std::string_view id, const LineSnapshot& snapshot) {
  // Plain digits without a leading zero, so each line has exactly one id.
  if (id.empty() || id.size() > 5 || id[0] == '0') return 0;
  int position = 0;
  const auto end = std::from_chars(id.data(), id.data() + id.size(), position);
  if (end.ec != std::errc() || end.ptr != id.data() + id.size()) return 0;
  return snapshot.isLine(position) ? position : 0;
}

std::optional<std::string> attributeValue(int attribute, const LineRecord& record,
                                          const PayneResult& payne) {
  if (attribute >= 0 && attribute < kRyeAttribute) {
    const std::string_view field = record.alleles[kAttributes[attribute].locus];
    if (field.empty()) return std::nullopt;
    return windows1252ToUtf8(field);
  }
  switch (attribute) {
    case kRyeAttribute:
      if (record.alleles[kGluB3].empty()) return std::nullopt;
      return hasRyeTranslocation(record) ? "present" : "absent";
    case kPayneAttribute:
      if (!payne.valid()) return std::nullopt;
      return sevenDigits(payne.score);
    case kRmaxAttribute:
      if (!(record.rmax() > 0)) return std::nullopt;
      return sevenDigits(record.rmax());
    case kExtAttribute:
      if (!(record.ext() > 0)) return std::nullopt;
      return sevenDigits(record.ext());
    default:
      return std::nullopt;
  }
}

std::string dumpJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void germplasmText(const LineSnapshot& snapshot, int position, const ReferenceData& refs,
                   const CountryCodes& countries, std::string& head, std::string& tail) {
  const LineRecord& r = snapshot.records[position - 1];
  const std::string& name = snapshot.names[position - 1];
  Json info = Json::object();
  if (!r.origin.empty()) info["origin"] = windows1252ToUtf8(r.origin);
  const int used = std::clamp<int>(r.sourceCount(), 0, kSourceSlots);
  std::string numbers;
  for (int slot = 1; slot <= used; ++slot) {
    const int number = r.sourceRef(slot);
    if (slot > 1) numbers += ' ';
    numbers += std::to_string(number);
    std::string source = "[" + std::to_string(number) + "]";
    const std::string_view citation = fullCitation(refs, number);
    if (!citation.empty()) source += " " + windows1252ToUtf8(citation);
    info["source " + std::to_string(slot)] = source;
  }
  if (used > 0) info["sources"] = numbers;
  if (r.rmax() > 0) info["pssRmax"] = sevenDigits(r.rmax());
  if (r.ext() > 0) info["pssExt"] = sevenDigits(r.ext());

  Json g = {
      {"accessionNumber", nullptr},
      {"acquisitionDate", nullptr},
      {"additionalInfo", info},
      {"biologicalStatusOfAccessionCode", nullptr},
      {"biologicalStatusOfAccessionDescription", nullptr},
      {"breedingMethodDbId", nullptr},
      {"breedingMethodName", nullptr},
      {"collection", nullptr},
      {"commonCropName", kCrop},
      {"countryOfOriginCode", nullOr(countries.of(r.origin))},
      {"defaultDisplayName", name},
      {"documentationURL", nullptr},
      {"donors", emptyList()},
      {"externalReferences", emptyList()},
      {"genus", kGenus},
      {"germplasmDbId", germplasmId(position)},
      {"germplasmName", name},
      {"germplasmOrigin", emptyList()},
      {"germplasmPUI", nullptr},
      {"germplasmPreprocessing", nullptr},
      {"instituteCode", nullptr},
      {"instituteName", nullptr},
      {"pedigree", nullptr},
      {"seedSource", nullptr},
      {"seedSourceDescription", nullptr},
      {"species", speciesOf(r)},
      {"speciesAuthority", nullptr},
      {"storageTypes", emptyList()},
      {"subtaxa", nullptr},
      {"subtaxaAuthority", nullptr},
      {"synonyms", emptyList()},
      {"taxonIds", emptyList()},
  };
  const std::string text = dumpJson(g);
  // Inside a JSON string every quote is escaped, so this finds the key itself.
  constexpr std::string_view kKey = "\"germplasmPUI\":";
  constexpr std::string_view kNull = "null";
  const std::size_t at = text.find(kKey);
  head = text.substr(0, at + kKey.size());
  tail = text.substr(at + kKey.size() + kNull.size());
}

Json attributeObject(int attribute, const ReferenceData& refs, const std::string& uriPrefix) {
  const AttributeInfo& a = kAttributes[attribute];
  const std::string id(a.id);
  const std::string name(a.name);
  const std::string description = descriptionOf(a);
  const bool numerical = a.dataType == "Numerical";
  Json method = {
      {"additionalInfo", emptyObject()},
      {"bibliographicalReference", nullptr},
      {"description",
       a.locus > 0 ? "Allele as recorded in the curated glutenin database"
                   : (attribute == kRyeAttribute
                          ? "Derived from the Glu-B3 allele"
                          : (attribute == kPayneAttribute ? "Computed from the HMW glutenin alleles"
                                                          : "Protein Scoring System estimate"))},
      {"externalReferences", emptyList()},
      {"formula", nullptr},
      {"methodClass", attribute == kPayneAttribute ? "Computation" : "Estimation"},
      {"methodDbId", id},
      {"methodName", name + " method"},
      {"methodPUI", nullptr},
      {"ontologyReference", nullptr},
  };
  if (a.locus > 0 || attribute == kRyeAttribute) method["methodClass"] = "Measurement";
  Json scale = {
      {"additionalInfo", emptyObject()},
      {"dataType", a.dataType},
      {"decimalPlaces", nullptr},
      {"externalReferences", emptyList()},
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
      {"additionalInfo", emptyObject()},
      {"alternativeAbbreviations", emptyList()},
      {"attribute", nullptr},
      {"attributePUI", nullptr},
      {"entity", nullptr},
      {"entityPUI", nullptr},
      {"externalReferences", emptyList()},
      {"mainAbbreviation", name},
      {"ontologyReference", nullptr},
      {"status", nullptr},
      {"synonyms", emptyList()},
      {"traitClass", std::string(a.category)},
      {"traitDbId", id},
      {"traitDescription", description},
      {"traitName", name},
      {"traitPUI", nullptr},
  };
  return {
      {"additionalInfo", emptyObject()},
      {"attributeCategory", std::string(a.category)},
      {"attributeDbId", id},
      {"attributeDescription", description},
      {"attributeName", name},
      {"attributePUI", uriPrefix + "attributes/" + id},
      {"commonCropName", kCrop},
      {"contextOfUse", emptyList()},
      {"defaultValue", nullptr},
      {"documentationURL", nullptr},
      {"externalReferences", emptyList()},
      {"growthStage", nullptr},
      {"institution", nullptr},
      {"language", nullptr},
      {"method", method},
      {"ontologyReference", nullptr},
      {"scale", scale},
      {"scientist", nullptr},
      {"status", nullptr},
      {"submissionTimestamp", nullptr},
      {"synonyms", emptyList()},
      {"trait", trait},
  };
}

std::string attributeValueId(int attribute, int position) {
  return germplasmId(position) + "." + std::string(kAttributes[attribute].id);
}

std::optional<std::pair<int, int>> attributeValueOf(std::string_view id,
                                                    const LineSnapshot& snapshot) {
  const std::size_t dot = id.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const int position = positionOf(id.substr(0, dot), snapshot);
  const int attribute = attributeWithId(id.substr(dot + 1));
  if (position == 0 || attribute < 0) return std::nullopt;
  if (!(snapshot.valueMask[position - 1] & (1u << attribute))) return std::nullopt;
  return std::pair{attribute, position};
}

void appendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Written by hand: a page of values is thousands of small objects. The keys stay in the
// alphabetical order of the other objects.
void appendAttributeValue(std::string& out, int attribute, int position,
                          const LineSnapshot& snapshot) {
  const int i = position - 1;
  const LineRecord& r = snapshot.records[i];
  const PayneResult& payne = snapshot.payne[i];
  const AttributeInfo& a = kAttributes[attribute];
  out += R"({"additionalInfo":{)";
  if (a.locus >= kGluA1 && a.locus <= kGluD1 && !payne.subunits[a.locus].empty()) {
    out += R"("subunits":)";
    appendJsonString(out, windows1252ToUtf8(payne.subunits[a.locus]));
  }
  out += R"(},"attributeDbId":)";
  appendJsonString(out, a.id);
  out += R"(,"attributeName":)";
  appendJsonString(out, a.name);
  out += R"(,"attributeValueDbId":)";
  appendJsonString(out, attributeValueId(attribute, position));
  out += R"(,"determinedDate":null,"externalReferences":[],"germplasmDbId":)";
  appendJsonString(out, germplasmId(position));
  out += R"(,"germplasmName":)";
  appendJsonString(out, snapshot.names[i]);
  out += R"(,"value":)";
  appendJsonString(out, attributeValue(attribute, r, payne).value_or(""));
  out += '}';
}

}  // namespace ventrask::brapi
