/*
 * Writes the BrAPI texts of the lines: the germplasm object through the JSON library, the
 * attribute values by appending to a string. Positions count from 1 and the vectors of BrapiLines
 * from 0, so the functions subtract 1 and need a position the snapshot holds. Record fields and
 * citations are converted from Windows-1252 to UTF-8 here, while the names in BrapiLines are UTF-8
 * already. attributeValue decides whether a line has a value and how it reads; attributeValueId
 * and attributeValueOf turn an (attribute, position) pair into an id and back.
 */
#include "api/brapi_mapping.h"

#include <algorithm>
#include <charconv>

#include "api/brapi_lines.h"
#include "domain/line_match.h"
#include "domain/rye_translocation.h"
#include "export/line_csv.h"
#include "display/windows1252_utf8.h"
#include "domain/citation_text.h"

namespace ventrask::brapi {

namespace {

// Slots count from 1, so sourceRef is asked for 1 to 7 at most.
constexpr int kSourceSlots = 7;


// A default Json would be written as null; the array has to be made explicitly to read [].
Json emptyList() {
  return Json::array();
}

// Only a missing text becomes null: one that is present but empty is written as "", so callers
// turn an empty view into nullopt first.
Json nullOr(const std::optional<std::string_view>& text) {
  return text ? Json(std::string(*text)) : Json(nullptr);
}

}  // namespace

// The index found is also the bit number in BrapiLines::valueMask. The comparison is exact, so
// "rmax" gives 8 and "RMAX" gives -1.
int attributeWithId(std::string_view id) {
  for (int a = 0; a < kAttributeCount; ++a)
    if (kAttributes[a].id == id) return a;
  return -1;
}

const Taxon& taxonOf(const LineRecord& record) {
  // NCBI Taxonomy: 4565 Triticum aestivum, 4567 Triticum turgidum subsp. durum.
  static const Taxon kBread{"aestivum", "L.", "", "", "4565"};
  static const Taxon kDurum{"turgidum", "L.", "subsp. durum", "(Desf.) Husn.", "4567"};
  // Both objects are static, so the reference stays valid after the call.
  return isDurum(record) ? kDurum : kBread;
}

// The position is not checked: it must be 1 or more, so the 0 that positionOf gives for an unknown
// id has to be caught before this call.
const std::string& germplasmId(const BrapiLines& lines, int position) {
  return lines.ids[position - 1];
}

int positionOf(std::string_view id, const BrapiLines& snapshot) {
  // The map is keyed by std::string and has no lookup by view, hence the copy. 0 can mean "none"
  // because positions start at 1.
  const auto it = snapshot.positionOfId.find(std::string(id));
  return it == snapshot.positionOfId.end() ? 0 : it->second;
}

std::string brapiRoot(const std::string& publicBase) {
  return publicBase + "brapi/v2/";
}

std::optional<std::string> attributeValue(int attribute, const LineRecord& record,
                                          const PayneResult& payne) {
  // Attributes 0 to 5 are the loci, but the alleles are indexed by locus number: attribute 4
  // (glu-b3) has locus 5 and reads alleles[5].
  if (attribute >= 0 && attribute < kRyeAttribute) {
    const std::string_view field = record.alleles[kAttributes[attribute].locus];
    if (field.empty()) return std::nullopt;
    return windows1252ToUtf8(field);
  }
  switch (attribute) {
    case kRyeAttribute:
      if (record.alleles[kGluB3].empty()) return std::nullopt;
      // The record view says "absent" unless Glu-B3 is exactly j; a breeder excluding 1B/1R
      // lines must also see the lines that may carry it ("possible").
      return std::string(ryeTranslocationText(ryeTranslocationOf(record.alleles[kGluB3])));
    case kPayneAttribute:
      if (!payne.valid()) return std::nullopt;
      return sevenDigits(payne.score);
    case kRmaxAttribute:
      // Written as a negated comparison so that a NaN counts as no value too, as for EXT below.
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
  // No indentation, and non-ASCII characters stay as UTF-8. Without the replace handler, dump
  // would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads the name and the id of the line from the BrapiLines, so both vectors must be filled before
// this is called.
std::string germplasmText(const BrapiLines& snapshot, int position, const ReferenceData& refs,
                          const CountryCodes& countries, const std::string& publicBase) {
  const LineRecord& r = snapshot.records[position - 1];
  const std::string& name = snapshot.names[position - 1];
  Json info = Json::object();
  if (!r.origin.empty()) info["origin"] = windows1252ToUtf8(r.origin);
  // A negative count gives no sources and one above 7 is cut to 7.
  const int used = std::clamp<int>(r.sourceCount(), 0, kSourceSlots);
  std::string numbers;
  for (int slot = 1; slot <= used; ++slot) {
    const int number = r.sourceRef(slot);
    if (slot > 1) numbers += ' ';
    numbers += std::to_string(number);
    // With references 12 and 40, "source 1" is "[12] " and the citation, "source 2" likewise for
    // 40, and "sources" is "12 40". A reference without a citation leaves just "[12]".
    std::string source = '[' + std::to_string(number) + ']';
    const std::string_view citation = fullCitation(refs, number);
    if (!citation.empty()) source += ' ' + windows1252ToUtf8(citation);
    info["source " + std::to_string(slot)] = source;
  }
  if (used > 0) info["sources"] = numbers;
  if (r.rmax() > 0) info["pssRmax"] = sevenDigits(r.rmax());
  if (r.ext() > 0) info["pssExt"] = sevenDigits(r.ext());
  // The record's place in kincs.csv, which the id no longer is.
  info["position"] = std::to_string(position);
  const std::string& id = germplasmId(snapshot, position);
  const Taxon& taxon = taxonOf(r);
  Json taxonIds = Json::array();
  // The JSON library reads a list of pairs that start with a text as an object, so this adds one
  // object with two keys.
  taxonIds.push_back({{"sourceName", "NCBI"}, {"taxonId", taxon.ncbiTaxonId}});

  // Json keeps the keys of an object sorted, so the order of the entries here does not change the
  // text.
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
      {"documentationURL", publicBase + "lines/" + id},
      {"donors", emptyList()},
      {"externalReferences", emptyList()},
      {"genus", kGenus},
      {"germplasmDbId", id},
      {"germplasmName", name},
      {"germplasmOrigin", emptyList()},
      {"germplasmPUI", brapiRoot(publicBase) + "germplasm/" + id},
      {"germplasmPreprocessing", nullptr},
      {"instituteCode", nullptr},
      {"instituteName", nullptr},
      {"pedigree", nullptr},
      {"seedSource", nullptr},
      {"seedSourceDescription", nullptr},
      {"species", taxon.species},
      {"speciesAuthority", taxon.speciesAuthority},
      {"storageTypes", emptyList()},
      {"subtaxa", nullOr(taxon.subtaxa.empty() ? std::nullopt : std::optional(taxon.subtaxa))},
      {"subtaxaAuthority",
       nullOr(taxon.subtaxa.empty() ? std::nullopt : std::optional(taxon.subtaxaAuthority))},
      {"synonyms", emptyList()},
      {"taxonIds", taxonIds},
  };
  return dumpJson(g);
}

std::string attributeValueId(const BrapiLines& lines, int attribute, int position) {
  // For a line with the id "X", attribute 8 gives "X.rmax".
  return germplasmId(lines, position) + "." + std::string(kAttributes[attribute].id);
}

std::optional<std::pair<int, int>> attributeValueOf(std::string_view id,
                                                    const BrapiLines& snapshot) {
  // A name may hold dots; an attribute id holds none.
  const std::size_t dot = id.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const int position = positionOf(id.substr(0, dot), snapshot);
  const int attribute = attributeWithId(id.substr(dot + 1));
  // Has to come before the mask is read: position 0 would index before the start of the vector,
  // and -1 is no valid shift.
  if (position == 0 || attribute < 0) return std::nullopt;
  // An id can name a known line and a known attribute and still name no value. EXT, attribute 9,
  // is tested with 1 << 9 = 512.
  if (!(snapshot.valueMask[position - 1] & (1u << attribute))) return std::nullopt;
  return std::pair{attribute, position};
}

// Bytes from 0x80 up are copied unchanged, so the text must already be valid UTF-8.
void appendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    // Where char is signed, a UTF-8 byte above 0x7f would be negative and pass for a control
    // character.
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
                          const BrapiLines& snapshot) {
  const int i = position - 1;
  const LineRecord& r = snapshot.records[i];
  const PayneResult& payne = snapshot.payne[i];
  const AttributeInfo& a = kAttributes[attribute];
  out += R"({"additionalInfo":{)";
  // Subunits are looked up for the loci kGluA1 to kGluD1 alone; the brace opened above is closed
  // below either way, leaving {} without them.
  if (a.locus >= kGluA1 && a.locus <= kGluD1 && !payne.subunits[a.locus].empty()) {
    out += R"("subunits":)";
    appendJsonString(out, windows1252ToUtf8(payne.subunits[a.locus]));
  }
  out += R"(},"attributeDbId":)";
  appendJsonString(out, a.id);
  out += R"(,"attributeName":)";
  appendJsonString(out, a.name);
  out += R"(,"attributeValueDbId":)";
  appendJsonString(out, attributeValueId(snapshot, attribute, position));
  out += R"(,"determinedDate":null,"externalReferences":[],"germplasmDbId":)";
  appendJsonString(out, germplasmId(snapshot, position));
  out += R"(,"germplasmName":)";
  appendJsonString(out, snapshot.names[i]);
  out += R"(,"value":)";
  // valueMask is not consulted here: a line without a value would be written with "".
  appendJsonString(out, attributeValue(attribute, r, payne).value_or(""));
  out += '}';
}

std::string sevenDigits(float value) {
  std::string text;
  appendSevenDigits(text, value);
  return text;
}

// Every attribute other than the Payne score and RMAX falls through to EXT, so the caller must
// pass a numerical one.
float numericAttribute(int attribute, const LineRecord& record, const PayneResult& payne) {
  if (attribute == kPayneAttribute) return payne.score;
  return attribute == kRmaxAttribute ? record.rmax() : record.ext();
}

}  // namespace ventrask::brapi
