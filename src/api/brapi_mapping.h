// How a line of kincs.csv reads as BrAPI objects: one germplasm per record that is not empty,
// identified by its position in the file; ten germplasm attributes (the six loci, 1B/1R,
// the Payne score, RMAX and EXT), and one attribute value per line and attribute where the
// line has a value, identified by "POSITION.ATTRIBUTE". Every object carries every property
// its schema defines, null where the database has none, empty lists for lists. The attribute
// objects are written in brapi_attribute_object.cpp, the rest in brapi_mapping.cpp.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "api/country_codes.h"
#include "data/line_database.h"
#include "data/reference_data.h"
#include "domain/payne_score.h"

namespace ventrask {
struct BrapiLines;
}

namespace ventrask::brapi {

using Json = nlohmann::json;

inline constexpr std::string_view kCrop = "Wheat";
inline constexpr std::string_view kGenus = "Triticum";

struct AttributeInfo {
  std::string_view id;
  std::string_view name;
  std::string_view category;
  std::string_view dataType;  // "Nominal" or "Numerical"
  int locus;                  // 1..6 for the loci, 0 otherwise
};

inline constexpr int kAttributeCount = 10;
inline constexpr int kRyeAttribute = 6;
inline constexpr int kPayneAttribute = 7;
inline constexpr int kRmaxAttribute = 8;
inline constexpr int kExtAttribute = 9;
inline constexpr std::array<AttributeInfo, kAttributeCount> kAttributes = {{
    {"glu-a1", "Glu-A1", "Glutenin allele", "Nominal", 1},
    {"glu-b1", "Glu-B1", "Glutenin allele", "Nominal", 2},
    {"glu-d1", "Glu-D1", "Glutenin allele", "Nominal", 3},
    {"glu-a3", "Glu-A3", "Glutenin allele", "Nominal", 4},
    {"glu-b3", "Glu-B3", "Glutenin allele", "Nominal", 5},
    {"glu-d3", "Glu-D3", "Glutenin allele", "Nominal", 6},
    {"1b1r", "1B/1R", "Rye translocation", "Nominal", 0},
    {"payne-score", "Payne score", "Quality score", "Numerical", 0},
    {"rmax", "RMAX", "Quality score", "Numerical", 0},
    {"ext", "EXT", "Quality score", "Numerical", 0},
}};

// The attribute with that id; -1 when none.
int attributeWithId(std::string_view id);

// The botanical names of a line, by the record view's rule (durum or bread wheat).
struct Taxon {
  std::string_view species;
  std::string_view speciesAuthority;
  std::string_view subtaxa;  // empty when none
  std::string_view subtaxaAuthority;
  std::string_view ncbiTaxonId;
};
const Taxon& taxonOf(const LineRecord& record);

const std::string& germplasmId(const BrapiLines& lines, int position);
// The position a germplasmDbId names when it names a line of the snapshot; 0 otherwise.
int positionOf(std::string_view germplasmDbId, const BrapiLines& snapshot);
// publicBase + "brapi/v2/": the root of the API's own addresses.
std::string brapiRoot(const std::string& publicBase);

// The value of an attribute for a line as its text, or none where the line has no value:
// a locus field as read (alternatives "a/b" kept), "present"/"absent" for 1B/1R when Glu-B3
// is given, the Payne score where the screens show one, RMAX and EXT where above zero.
std::optional<std::string> attributeValue(int attribute, const LineRecord& record,
                                          const PayneResult& payne);

// The germplasm object's JSON text.
std::string germplasmText(const BrapiLines& snapshot, int position, const ReferenceData& refs,
                          const CountryCodes& countries, const std::string& publicBase);

// uriPrefix: the absolute address of the BrAPI root, "http://host:port/base/brapi/v2/".
// Its scale holds every value the lines serve for it (categories, or a number's range).
Json attributeObject(int attribute, const ReferenceData& refs, const std::string& uriPrefix,
                     const BrapiLines& lines);
// The number a numerical attribute has for a line that has a value of it.
float numericAttribute(int attribute, const LineRecord& record, const PayneResult& payne);
// A number as the answers write it (seven significant digits).
std::string sevenDigits(float value);
void appendAttributeValue(std::string& out, int attribute, int position,
                          const BrapiLines& snapshot);
// A JSON string of a UTF-8 text.
void appendJsonString(std::string& out, std::string_view utf8);
std::string attributeValueId(const BrapiLines& lines, int attribute, int position);
// The (attribute, position) an attributeValueDbId names, when it names a value that exists.
std::optional<std::pair<int, int>> attributeValueOf(std::string_view id,
                                                    const BrapiLines& snapshot);

// JSON text of any value, invalid UTF-8 replaced, as every response is written.
std::string dumpJson(const Json& value);

}  // namespace ventrask::brapi
