#include "api/brapi_service.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "api/brapi_mapping.h"
#include "api/query_string.h"

namespace ventrask {

namespace {

using brapi::Json;
using brapi::kAttributeCount;
using brapi::kAttributes;

constexpr std::string_view kRoot = "/brapi/v2";
constexpr std::string_view kJson = "application/json";

// ---- answers --------------------------------------------------------------------------

void allowAnyOrigin(http::Response& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
}

http::Response jsonResponse(int status, std::string body) {
  http::Response response;
  response.status = status;
  response.contentType = std::string(kJson);
  response.body = std::move(body);
  allowAnyOrigin(response);
  return response;
}

// The standard's error answer: a JSON string "ERROR - time - message".
http::Response errorResponse(int status, std::string_view message) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return jsonResponse(status, brapi::dumpJson(Json("ERROR - " + std::string(stamp) + " - " +
                                                   std::string(message))));
}

struct ApiError {
  int status;
  std::string message;
};

std::string methodList(const std::vector<std::string_view>& methods) {
  std::string text;
  for (std::string_view m : methods) {
    if (!text.empty()) text += ", ";
    text += m;
  }
  return text;
}

// ---- paging -----------------------------------------------------------------------------

struct Paging {
  long page = 0;
  long pageSize = BrapiService::kDefaultPageSize;
};

std::optional<ApiError> checkPaging(const Paging& p) {
  if (p.page < 0) return ApiError{400, "page must be 0 or more"};
  if (p.page > BrapiService::kMaxPage)
    return ApiError{400, "page must be at most " + std::to_string(BrapiService::kMaxPage)};
  if (p.pageSize < 1 || p.pageSize > BrapiService::kMaxPageSize) {
    return ApiError{400,
                    "pageSize must be from 1 to " + std::to_string(BrapiService::kMaxPageSize)};
  }
  return std::nullopt;
}

std::optional<long> wholeNumber(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  long value = 0;
  const auto end = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (end.ec != std::errc() || end.ptr != digits.data() + digits.size()) return std::nullopt;
  return negative ? -value : value;
}

// ---- the conditions of a listing ---------------------------------------------------------

// Field name -> accepted values: ORed within a field, ANDed between fields. A condition on a
// field the database holds no value for (programs, trials, external references, ...) leaves
// nothing to list.
struct Criteria {
  std::map<std::string, std::vector<std::string>, std::less<>> fields;
  bool nothing = false;

  const std::vector<std::string>* find(std::string_view field) const {
    const auto it = fields.find(field);
    return it == fields.end() ? nullptr : &it->second;
  }
  bool accepts(std::string_view field, std::string_view value) const {
    const auto* values = find(field);
    return !values || std::find(values->begin(), values->end(), value) != values->end();
  }
};

// One listing call's parameters: the GET parameter or search-body key of each field it
// filters on, and the documented ones it cannot hold.
struct FieldName {
  std::string_view parameter;
  std::string_view bodyKey;
  std::string_view field;
};

struct Listing {
  std::vector<FieldName> fields;
  std::vector<std::string_view> unheldParameters;
  std::vector<std::string_view> unheldBodyKeys;
};

const Listing& germplasmListing() {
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
  return listing;
}

const Listing& attributeListing() {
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
  return listing;
}

const Listing& attributeValueListing() {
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
  return listing;
}

bool contains(const std::vector<std::string_view>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The criteria and paging of a GET listing.
std::optional<ApiError> readParameters(const http::QueryParameters& parameters,
                                       const Listing& listing, Criteria& criteria, Paging& paging) {
  bool pageGiven = false;
  bool sizeGiven = false;
  for (const auto& [key, value] : parameters) {
    if (key == "page" || key == "pageSize") {
      bool& given = key == "page" ? pageGiven : sizeGiven;
      if (given) return ApiError{400, key + " given more than once"};
      given = true;
      const auto number = wholeNumber(value);
      if (!number) return ApiError{400, key + " must be a whole number"};
      (key == "page" ? paging.page : paging.pageSize) = *number;
      continue;
    }
    if (contains(listing.unheldParameters, key)) {
      criteria.nothing = true;
      continue;
    }
    for (const FieldName& f : listing.fields) {
      if (!f.parameter.empty() && f.parameter == key) {
        criteria.fields[std::string(f.field)].push_back(value);
      }
    }
  }
  return checkPaging(paging);
}

// Whether a body nests deeper than the limit, read without parsing it.
bool nestsDeeperThan(std::string_view body, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::optional<ApiError> readSearchBody(std::string_view body, const Listing& listing,
                                       Criteria& criteria, Paging& paging) {
  if (body.size() > BrapiService::kMaxBodyBytes) {
    return ApiError{400, "the request body is longer than " +
                             std::to_string(BrapiService::kMaxBodyBytes) + " bytes"};
  }
  // The JSON reader would take a NUL byte for the end of the text and ignore what follows.
  if (body.find('\0') != std::string_view::npos) {
    return ApiError{400, "the request body is not valid JSON (it holds a NUL byte)"};
  }
  if (nestsDeeperThan(body, BrapiService::kMaxBodyDepth)) {
    return ApiError{400, "the request body nests deeper than " +
                             std::to_string(BrapiService::kMaxBodyDepth) + " levels"};
  }
  Json json = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
  if (json.is_discarded()) return ApiError{400, "the request body is not valid JSON"};
  if (!json.is_object()) return ApiError{400, "the request body must be a JSON object"};
  for (const auto& [key, value] : json.items()) {
    if (key == "page" || key == "pageSize") {
      if (value.is_null()) continue;
      if (!value.is_number_integer()) return ApiError{400, key + " must be a whole number"};
      // Bounded first, so a huge number stays huge rather than wrapping.
      const std::int64_t number = value.is_number_unsigned()
                                      ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                            value.get<std::uint64_t>(), BrapiService::kMaxPage + 1))
                                      : value.get<std::int64_t>();
      const long bounded =
          static_cast<long>(std::clamp<std::int64_t>(number, -1, BrapiService::kMaxPage + 1));
      (key == "page" ? paging.page : paging.pageSize) = bounded;
      continue;
    }
    const FieldName* field = nullptr;
    for (const FieldName& f : listing.fields)
      if (f.bodyKey == key) field = &f;
    const bool unheld = contains(listing.unheldBodyKeys, key);
    if (!field && !unheld) continue;  // not a key of this search
    if (value.is_null()) continue;
    if (!value.is_array()) return ApiError{400, key + " must be a list of texts"};
    for (const Json& item : value) {
      if (!item.is_string()) return ApiError{400, key + " must be a list of texts"};
    }
    if (value.empty()) continue;  // an empty list places no condition
    if (unheld) {
      criteria.nothing = true;
      continue;
    }
    auto& values = criteria.fields[std::string(field->field)];
    for (const Json& item : value) values.push_back(item.get<std::string>());
  }
  return checkPaging(paging);
}

// ---- the envelope -------------------------------------------------------------------------

constexpr std::string_view kContext =
    R"("@context":["https://brapi.org/jsonld/context/metadata.jsonld"])";

void appendMetadata(std::string& out, long page, long pageSize, long totalCount, long totalPages) {
  out += kContext;
  out += R"(,"metadata":{"datafiles":[],"pagination":{"currentPage":)";
  out += std::to_string(page);
  out += R"(,"pageSize":)";
  out += std::to_string(pageSize);
  out += R"(,"totalCount":)";
  out += std::to_string(totalCount);
  out += R"(,"totalPages":)";
  out += std::to_string(totalPages);
  out += R"(},"status":[]},"result":)";
}

// A list answer: the page of items [first, first + count) of total, each written by item(i).
http::Response listResponse(const Paging& paging, std::size_t total,
                            const std::function<void(std::string&, std::size_t)>& item) {
  const std::size_t size = static_cast<std::size_t>(paging.pageSize);
  const std::size_t first = std::min(total, static_cast<std::size_t>(paging.page) * size);
  const std::size_t last = std::min(total, first + size);
  const long totalPages = static_cast<long>((total + size - 1) / size);
  std::string out = "{";
  // The page size reported is the number of items on the page, as the standard asks.
  appendMetadata(out, paging.page, static_cast<long>(last - first), static_cast<long>(total),
                 totalPages);
  out += R"({"data":[)";
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) out += ',';
    item(out, i);
  }
  out += "]}}";
  return jsonResponse(200, std::move(out));
}

http::Response singleResponse(const std::string& resultJson) {
  std::string out = "{";
  appendMetadata(out, 0, 0, 0, 0);
  out += resultJson;
  out += "}";
  return jsonResponse(200, std::move(out));
}

// ---- the calls ----------------------------------------------------------------------------

struct Call {
  std::string_view service;  // as serverinfo names it
  std::vector<std::string_view> methods;
  bool readsLines;  // answers from the records (the attribute calls only when asked about lines)
};

const std::vector<Call>& calls() {
  static const std::vector<Call> list = {
      {"serverinfo", {"GET"}, false},
      {"commoncropnames", {"GET"}, false},
      {"germplasm", {"GET"}, true},
      {"germplasm/{germplasmDbId}", {"GET"}, true},
      {"search/germplasm", {"POST"}, true},
      {"attributes", {"GET"}, false},
      {"attributes/categories", {"GET"}, false},
      {"attributes/{attributeDbId}", {"GET"}, false},
      {"attributevalues", {"GET"}, true},
      {"attributevalues/{attributeValueDbId}", {"GET"}, true},
      {"search/attributes", {"POST"}, false},
      {"search/attributevalues", {"POST"}, true},
  };
  return list;
}

// The call a path names, with the {id} segment it carries (still %-encoded).
struct Route {
  const Call* call = nullptr;
  std::string_view id;
};

Route route(std::string_view rest) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = rest.find('/', start);
    segments.push_back(rest.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
    if (segments.size() > 3) return {};
  }
  for (const Call& call : calls()) {
    std::vector<std::string_view> pattern;
    std::size_t from = 0;
    while (true) {
      const std::size_t slash = call.service.find('/', from);
      pattern.push_back(call.service.substr(from, slash - from));
      if (slash == std::string_view::npos) break;
      from = slash + 1;
    }
    if (pattern.size() != segments.size()) continue;
    Route r{&call, {}};
    bool same = true;
    for (std::size_t i = 0; i < pattern.size() && same; ++i) {
      if (pattern[i].starts_with('{')) {
        same = !segments[i].empty();
        r.id = segments[i];
      } else {
        same = pattern[i] == segments[i];
      }
    }
    if (same) return r;
  }
  return {};
}

struct Context {
  const http::Request& request;
  const LineSource& source;
  std::string rootUri;  // "http://host:port/base/brapi/v2/"
  std::shared_ptr<const LineSnapshot> snapshot;
};

bool germplasmMatches(const Criteria& c, int position, const LineSnapshot& s,
                      const std::string& rootUri) {
  const std::string id = brapi::germplasmId(position);
  const LineRecord& r = s.records[position - 1];
  const std::string_view species = brapi::speciesOf(r);
  return c.accepts("germplasmDbId", id) && c.accepts("germplasmName", s.names[position - 1]) &&
         c.accepts("commonCropName", brapi::kCrop) && c.accepts("genus", brapi::kGenus) &&
         c.accepts("species", species) &&
         c.accepts("binomialName", std::string(brapi::kGenus) + " " + std::string(species)) &&
         c.accepts("germplasmPUI", rootUri + "germplasm/" + id) && !c.find("accessionNumber") &&
         !c.find("synonym");
}

// The text of a germplasm object with its PUI for this client.
void appendGermplasm(std::string& out, const LineSnapshot& s, int position,
                     const std::string& escapedPuiPrefix) {
  out += s.germplasmHead[position - 1];
  out += '"';
  out += escapedPuiPrefix;
  out += brapi::germplasmId(position);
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
    brapi::appendJsonString(quoted, text);
  } else {
    quoted = brapi::dumpJson(Json(text));
  }
  return quoted.substr(1, quoted.size() - 2);
}

http::Response listGermplasm(const Context& ctx, const Criteria& criteria, const Paging& paging) {
  const LineSnapshot& s = *ctx.snapshot;
  std::vector<int> matches;
  const bool all = criteria.fields.empty() && !criteria.nothing;
  if (!criteria.nothing && !all) {
    for (int position : s.lines)
      if (germplasmMatches(criteria, position, s, ctx.rootUri)) matches.push_back(position);
  }
  const std::vector<int>& listed = all ? s.lines : matches;
  const std::string prefix = escapedInString(ctx.rootUri + "germplasm/");
  return listResponse(paging, listed.size(), [&](std::string& out, std::size_t i) {
    appendGermplasm(out, s, listed[i], prefix);
  });
}

std::string methodNameOf(int a) {
  return std::string(kAttributes[a].name) + " method";
}
std::string scaleNameOf(int a) {
  return std::string(kAttributes[a].name) +
         (kAttributes[a].dataType == "Numerical" ? " value" : " codes");
}

// The attribute-level conditions (not those on germplasm or values).
bool attributeMatches(const Criteria& c, int a, const std::string& rootUri) {
  const auto& info = kAttributes[a];
  return c.accepts("attributeDbId", info.id) && c.accepts("attributeName", info.name) &&
         c.accepts("attributeCategory", info.category) && c.accepts("dataType", info.dataType) &&
         c.accepts("commonCropName", brapi::kCrop) &&
         c.accepts("attributePUI", rootUri + "attributes/" + std::string(info.id)) &&
         c.accepts("methodName", methodNameOf(a)) && c.accepts("scaleName", scaleNameOf(a));
}

// The lines named by germplasmDbId conditions (all lines when there are none), ascending.
std::vector<int> candidateLines(const Criteria& c, const LineSnapshot& s) {
  const auto* ids = c.find("germplasmDbId");
  if (!ids) return s.lines;
  std::vector<int> positions;
  for (const std::string& id : *ids)
    if (int p = brapi::positionOf(id, s)) positions.push_back(p);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

http::Response listAttributes(const Context& ctx, const Criteria& criteria, const Paging& paging) {
  std::vector<int> matches;
  if (!criteria.nothing) {
    std::uint16_t held = 0xFFFF;
    if (criteria.find("germplasmDbId") || criteria.find("germplasmName")) {
      // Only the attributes that one of the named lines has a value of.
      held = 0;
      const LineSnapshot& s = *ctx.snapshot;
      for (int p : candidateLines(criteria, s))
        if (criteria.accepts("germplasmName", s.names[p - 1])) held |= s.valueMask[p - 1];
    }
    for (int a = 0; a < kAttributeCount; ++a)
      if ((held & (1u << a)) && attributeMatches(criteria, a, ctx.rootUri)) matches.push_back(a);
  }
  return listResponse(paging, matches.size(), [&](std::string& out, std::size_t i) {
    out += brapi::dumpJson(brapi::attributeObject(matches[i], ctx.source.refs(), ctx.rootUri));
  });
}

http::Response listAttributeValues(const Context& ctx, const Criteria& criteria,
                                   const Paging& paging) {
  const LineSnapshot& s = *ctx.snapshot;
  std::vector<std::pair<int, int>> matches;  // (position, attribute), in that order
  if (!criteria.nothing) {
    std::uint16_t wanted = 0;
    for (int a = 0; a < kAttributeCount; ++a)
      if (attributeMatches(criteria, a, ctx.rootUri)) wanted |= 1u << a;
    std::set<std::pair<int, int>> named;
    const auto* valueIds = criteria.find("attributeValueDbId");
    if (valueIds) {
      for (const std::string& id : *valueIds)
        if (auto v = brapi::attributeValueOf(id, s)) named.insert({v->second, v->first});
    }
    std::vector<int> positions;
    if (valueIds) {
      for (const auto& [p, a] : named) positions.push_back(p);
      positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    } else {
      positions = candidateLines(criteria, s);
    }
    for (int p : positions) {
      if (!criteria.accepts("germplasmDbId", brapi::germplasmId(p)) ||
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
  return listResponse(paging, matches.size(), [&](std::string& out, std::size_t i) {
    brapi::appendAttributeValue(out, matches[i].second, matches[i].first, s);
  });
}

std::string serverInfoText() {
  Json list = Json::array();
  for (const Call& call : calls()) {
    Json methods = Json::array();
    for (std::string_view m : call.methods) methods.push_back(m);
    list.push_back({{"contentTypes", {kJson}},
                    {"dataTypes", {kJson}},
                    {"methods", methods},
                    {"service", call.service},
                    {"versions", {"2.1"}}});
  }
  Json info = {
      {"calls", list},
      {"contactEmail", nullptr},
      {"documentationURL", nullptr},
      {"location", nullptr},
      {"organizationName", nullptr},
      {"organizationURL", nullptr},
      {"serverDescription",
       "Ventrask: a read-only database of glutenin alleles in wheat lines (BrAPI v2.1, Core "
       "and Germplasm calls)"},
      {"serverName", "Ventrask"},
  };
  return brapi::dumpJson(info);
}

http::Response serverInfo() {
  // The same for every request: written once.
  static const std::string text = serverInfoText();
  return singleResponse(text);
}

http::Response textList(const Paging& paging, const std::vector<std::string>& texts) {
  return listResponse(paging, texts.size(), [&](std::string& out, std::size_t i) {
    out += brapi::dumpJson(Json(texts[i]));
  });
}

std::optional<std::string> decodedId(std::string_view raw) {
  return http::percentDecode(raw, false);
}

// Answers a call whose method was accepted.
http::Response answer(Context& ctx, const Route& r) {
  const std::string_view service = r.call->service;
  const bool search = service.starts_with("search/");
  Criteria criteria;
  Paging paging;
  const Listing* listing = nullptr;
  if (service == "germplasm" || service == "search/germplasm") listing = &germplasmListing();
  if (service == "attributes" || service == "search/attributes") listing = &attributeListing();
  if (service == "attributevalues" || service == "search/attributevalues")
    listing = &attributeValueListing();
  static const Listing kNoFilters;
  if (search) {
    if (auto error = readSearchBody(ctx.request.body, *listing, criteria, paging))
      return errorResponse(error->status, error->message);
  } else {
    auto parsed = http::parseQueryString(ctx.request.query);
    if (auto* error = std::get_if<http::QueryError>(&parsed))
      return errorResponse(400, error->message);
    if (auto error = readParameters(std::get<http::QueryParameters>(parsed),
                                    listing ? *listing : kNoFilters, criteria, paging))
      return errorResponse(error->status, error->message);
  }
  const bool asksLines = criteria.find("germplasmDbId") || criteria.find("germplasmName");
  if (r.call->readsLines || asksLines) {
    ctx.snapshot = ctx.source.current();
    if (!ctx.snapshot->readable) {
      return errorResponse(
          503, "the line database " + ctx.source.file().filename().string() + " cannot be read");
    }
  }

  if (service == "serverinfo") return serverInfo();
  if (service == "commoncropnames") return textList(paging, {std::string(brapi::kCrop)});
  if (service == "attributes/categories") {
    std::vector<std::string> categories;
    for (const auto& a : kAttributes) {
      if (std::find(categories.begin(), categories.end(), a.category) == categories.end())
        categories.emplace_back(a.category);
    }
    return textList(paging, categories);
  }
  if (service == "germplasm" || service == "search/germplasm")
    return listGermplasm(ctx, criteria, paging);
  if (service == "attributes" || service == "search/attributes")
    return listAttributes(ctx, criteria, paging);
  if (service == "attributevalues" || service == "search/attributevalues")
    return listAttributeValues(ctx, criteria, paging);

  const std::optional<std::string> id = decodedId(r.id);
  if (service == "germplasm/{germplasmDbId}") {
    const int position = id ? brapi::positionOf(*id, *ctx.snapshot) : 0;
    if (position == 0) return errorResponse(404, "no germplasm has that germplasmDbId");
    std::string text;
    appendGermplasm(text, *ctx.snapshot, position, escapedInString(ctx.rootUri + "germplasm/"));
    return singleResponse(text);
  }
  if (service == "attributes/{attributeDbId}") {
    const int a = id ? brapi::attributeWithId(*id) : -1;
    if (a < 0) return errorResponse(404, "no attribute has that attributeDbId");
    return singleResponse(
        brapi::dumpJson(brapi::attributeObject(a, ctx.source.refs(), ctx.rootUri)));
  }
  // attributevalues/{attributeValueDbId}
  const auto value = id ? brapi::attributeValueOf(*id, *ctx.snapshot) : std::nullopt;
  if (!value) return errorResponse(404, "no attribute value has that attributeValueDbId");
  std::string text;
  brapi::appendAttributeValue(text, value->first, value->second, *ctx.snapshot);
  return singleResponse(text);
}

}  // namespace

BrapiService::BrapiService(std::shared_ptr<const LineSource> source) : source_(std::move(source)) {}

std::optional<http::Response> BrapiService::handle(const http::Request& request) const {
  const std::string_view path = request.path;
  if (!path.starts_with(kRoot)) return std::nullopt;
  const std::string_view afterRoot = path.substr(kRoot.size());
  if (!afterRoot.empty() && afterRoot[0] != '/') return std::nullopt;
  const Route r = afterRoot.size() > 1 ? route(afterRoot.substr(1)) : Route{};
  if (!r.call) return errorResponse(404, "no BrAPI call at " + std::string(path.substr(0, 200)));

  std::vector<std::string_view> allowed = r.call->methods;
  allowed.push_back("OPTIONS");
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  if (method == "OPTIONS") {
    http::Response preflight;
    preflight.status = 204;
    allowAnyOrigin(preflight);
    preflight.headers.emplace_back("Access-Control-Allow-Methods", methodList(allowed));
    preflight.headers.emplace_back("Access-Control-Allow-Headers",
                                   "Content-Type, Authorization, Accept");
    preflight.headers.emplace_back("Access-Control-Max-Age", "86400");
    preflight.headers.emplace_back("Allow", methodList(allowed));
    return preflight;
  }
  if (!contains(r.call->methods, method)) {
    http::Response refused = errorResponse(405, "the call " + std::string(r.call->service) +
                                                    " takes " + methodList(r.call->methods) +
                                                    ", not " + request.method.substr(0, 16));
    refused.headers.emplace_back("Allow", methodList(allowed));
    return refused;
  }
  Context ctx{request, *source_, request.origin + request.basePath + std::string(kRoot) + "/", {}};
  return answer(ctx, r);
}

}  // namespace ventrask
