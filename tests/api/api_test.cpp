// The web services in-process: the BrAPI mapping of the fixture's lines, paging over every
// record, the filters and searches, the answers to bad requests and unknown paths, CORS,
// the ids across restarts and file changes, threads, and the CSV download against
// ventrask-query.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "api/brapi_mapping.h"
#include "api/country_codes.h"
#include "services_fixture.h"
#include "data/reference_data.h"
#include "line_query.h"
#include "query_options.h"

namespace ventrask::test {
namespace {

using nlohmann::json;

// The larger data set, used where the fixture's ten lines would be too few: the paging tests and
// the comparison with the query tool.
const std::filesystem::path kSample = std::filesystem::path(VENTRASK_SOURCE_DIR) / "data/sample";

// The tests on this class reach the services through s() and the directory they read through dir_,
// where some of them rewrite or remove kincs.csv.
class Fixture : public ServicesOnFixture {};

// Asks for one value by its id, the line's id and the attribute joined by a dot, as in
// "KRAKA~~2.glu-a1". A 404 becomes "(none)", so the tables of cases can state a missing value like
// any other. Other answers must hold a text value: if not, the JSON library throws and the test
// fails.
std::string valueOf(const Services& s, int position, const char* attribute) {
  const http::Response r =
      s.get("/brapi/v2/attributevalues/" + fixtureId(position) + "." + attribute);
  if (r.status == 404) return "(none)";
  return json::parse(*r.body)["result"]["value"].get<std::string>();
}

// Positions count records in the file, the empty one included, so the cases go from 2 to 4. The
// country is a json rather than a text so that nullptr compares as a JSON null: an origin without
// a code must give null, not an empty text, while the origin as written in the file still appears
// in additionalInfo.
TEST_F(Fixture, GermplasmOfEachLine) {
  const struct {
    int position;
    const char* name;
    const char* species;
    json country;
    const char* origin;  // additionalInfo; "" when absent
  } cases[] = {
      {1, "KRAKA", "aestivum", "HUN", "Hungary"},
      {2, "KRAKA", "aestivum", "ITA", "Italy"},
      {4, "DURUM LINE", "turgidum", "ITA", "Italy"},
      {5, "RYE LINE", "aestivum", "TUN", "Tunesia"},   // the file's spelling, mapped
      {6, "ALT LINE", "aestivum", nullptr, "CIMMYT"},  // no country
      {7,
       "\xC3\x81RP\xC3\x81"
       "D",
       "aestivum", "YUG", "Yugoslavia"},                // a former state
      {8, "KR, SEL", "aestivum", nullptr, "Atlantis"},  // not in the list
      {9, "D LINE", "aestivum", "USA", "U.S.A."},
      {10, "NO ORIGIN", "aestivum", nullptr, ""},
      {11, "SAY \"HI\"\\", "aestivum", "HUN", "Hungary"},
  };
  for (const auto& c : cases) {
    const json g = s().getJson("/brapi/v2/germplasm/" + fixtureId(c.position))["result"];
    SCOPED_TRACE(c.position);
    EXPECT_EQ(g["germplasmDbId"], fixtureId(c.position));
    EXPECT_EQ(g["germplasmName"], c.name);
    EXPECT_EQ(g["defaultDisplayName"], c.name);
    EXPECT_EQ(g["commonCropName"], "Wheat");
    EXPECT_EQ(g["genus"], "Triticum");
    EXPECT_EQ(g["species"], c.species);
    EXPECT_EQ(g["countryOfOriginCode"], c.country);
    EXPECT_EQ(g["germplasmPUI"],
              "http://127.0.0.1:8080/ventrask/brapi/v2/germplasm/" + fixtureId(c.position));
    EXPECT_EQ(g["documentationURL"], "http://127.0.0.1:8080/ventrask/lines/" + fixtureId(c.position));
    // The position is compared as a text, because the values in additionalInfo are all texts, as
    // the loop over DURUM LINE's entries further down requires.
    EXPECT_EQ(g["additionalInfo"]["position"], std::to_string(c.position));
    if (*c.origin) {
      EXPECT_EQ(g["additionalInfo"]["origin"], c.origin);
    } else {
      EXPECT_FALSE(g["additionalInfo"].contains("origin"));
    }
    EXPECT_TRUE(g["accessionNumber"].is_null());
    EXPECT_EQ(g["synonyms"], json::array());
  }
  // The sources with their full citations and the PSS figures, all as texts.
  const json info = s().getJson("/brapi/v2/germplasm/DURUM_LINE")["result"]["additionalInfo"];
  ReferenceData refs;
  refs.load();
  // DURUM LINE's record has the source numbers 1, 141, 32 and then zeros; the zeros are left out
  // of the list. "source 2" is therefore the second number, 141, and not source number 2.
  EXPECT_EQ(info["sources"], "1 141 32");
  // rfind with a start of 0 can match at the beginning alone, which makes this a "starts with"
  // check.
  EXPECT_EQ(info["source 2"].get<std::string>().rfind("[141] ", 0), 0u);
  EXPECT_NE(info["source 2"].get<std::string>().find("Sample reference 141"), std::string::npos);
  EXPECT_EQ(info["pssRmax"], "7.5");
  EXPECT_EQ(info["pssExt"], "3.25");
  for (const auto& [key, value] : info.items()) EXPECT_TRUE(value.is_string()) << key;
  // The taxonomy by the record view's rule, with NCBI's taxon ids.
  const json durum = s().getJson("/brapi/v2/germplasm/DURUM_LINE")["result"];
  // DURUM LINE is the fixture's one line with "-" at both Glu-D1 and Glu-D3, and the one expected
  // as turgidum. KRAKA below is the contrast, with alleles at both loci and no subtaxon.
  EXPECT_EQ(durum["speciesAuthority"], "L.");
  EXPECT_EQ(durum["subtaxa"], "subsp. durum");
  EXPECT_EQ(durum["subtaxaAuthority"], "(Desf.) Husn.");
  EXPECT_EQ(durum["taxonIds"], json::parse(R"([{"sourceName":"NCBI","taxonId":"4567"}])"));
  const json bread = s().getJson("/brapi/v2/germplasm/KRAKA")["result"];
  EXPECT_EQ(bread["species"], "aestivum");
  EXPECT_EQ(bread["speciesAuthority"], "L.");
  EXPECT_TRUE(bread["subtaxa"].is_null());
  EXPECT_EQ(bread["taxonIds"], json::parse(R"([{"sourceName":"NCBI","taxonId":"4565"}])"));
}

TEST_F(Fixture, AttributeValuesFollowTheScreensRules) {
  const struct {
    int position;
    const char* a1;
    const char* b1;
    const char* d1;
    const char* b3;
    const char* rye;
    const char* payne;
    const char* rmax;
    const char* ext;
  } cases[] = {
      {1, "a", "b", "d", "b", "absent", "10", "11.5", "3"},
      {2, "b/c", "c", "a", "c", "absent", "7", "(none)", "(none)"},  // alternatives averaged
      {4, "a", "b", "-", "j", "present", "(none)", "7.5", "3.25"},   // no Glu-D1 row
      {5, "a", "c", "d", "j", "present", "10", "(none)", "(none)"},
      {6, "a", "b/g", "d", "j/b", "possible", "(none)", "(none)", "(none)"},  // g has no score
      {7, "zz", "b", "d", "b", "absent", "(none)", "(none)", "(none)"},     // zz not listed
      {8, "a", "b", "d", "(none)", "(none)", "10", "(none)", "(none)"},
      {9, "d", "b", "d", "b", "absent", "(none)", "(none)", "12"},  // d scores -1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(valueOf(s(), c.position, "glu-a1"), c.a1);
    EXPECT_EQ(valueOf(s(), c.position, "glu-b1"), c.b1);
    EXPECT_EQ(valueOf(s(), c.position, "glu-d1"), c.d1);
    EXPECT_EQ(valueOf(s(), c.position, "glu-b3"), c.b3);
    EXPECT_EQ(valueOf(s(), c.position, "1b1r"), c.rye);
    EXPECT_EQ(valueOf(s(), c.position, "payne-score"), c.payne);
    EXPECT_EQ(valueOf(s(), c.position, "rmax"), c.rmax);
    EXPECT_EQ(valueOf(s(), c.position, "ext"), c.ext);
  }
  // The subunits of the HMW values, as the record view joins them.
  const json v = s().getJson(withIds("/brapi/v2/attributevalues/#2.glu-a1"))["result"];
  EXPECT_EQ(v["additionalInfo"]["subunits"], "2*/null");
  EXPECT_EQ(v["germplasmName"], "KRAKA");
  EXPECT_EQ(v["attributeName"], "Glu-A1");
  EXPECT_EQ(
      s().getJson(withIds("/brapi/v2/attributevalues/#6.glu-b1"))["result"]["additionalInfo"]["subunits"],
      "7+8/13+19");
  // Two ways to have no subunits: "-" at Glu-D1 has no row in the catalogue, and Glu-A3 in the
  // next check is not an HMW locus. Both give an empty object rather than a null or a missing
  // member.
  EXPECT_EQ(s().getJson(withIds("/brapi/v2/attributevalues/#4.glu-d1"))["result"]["additionalInfo"],
            json::object());
  EXPECT_EQ(s().getJson(withIds("/brapi/v2/attributevalues/#4.glu-a3"))["result"]["additionalInfo"],
            json::object());
  EXPECT_EQ(s().getJson(withIds("/brapi/v2/attributevalues/#11.glu-a1"))["result"]["germplasmName"],
            "SAY \"HI\"\\");
}

// Checks that the attribute list keeps its order and that the valid values of Glu-B1 agree with
// the reference data, which is loaded here separately instead of being copied into the test as a
// long list of codes.
TEST_F(Fixture, AttributesCarryTheCatalogue) {
  const json all = s().getJson("/brapi/v2/attributes");
  EXPECT_EQ(idsOf(all, "attributeDbId"),
            (std::vector<std::string>{"glu-a1", "glu-b1", "glu-d1", "glu-a3", "glu-b3", "glu-d3",
                                      "1b1r", "payne-score", "rmax", "ext"}));
  ReferenceData refs;
  refs.load();
  const json b1 = s().getJson("/brapi/v2/attributes/glu-b1")["result"];
  EXPECT_EQ(b1["scale"]["dataType"], "Nominal");
  const json& categories = b1["scale"]["validValues"]["categories"];
  // Stops the test here if the list is empty, since the next checks read element 0.
  ASSERT_FALSE(categories.empty());
  EXPECT_EQ(categories[0]["value"], refs.allele(kGluB1, 1, 1));
  EXPECT_EQ(categories[0]["label"], "subunits 7; standard line HOBBIT (U.K.)");
  std::set<std::string> codes;
  // The set folds repeated codes into one, which makes its size the number of categories the
  // catalogue should contribute.
  for (int row = 1; row <= refs.rowCount(kGluB1); ++row) codes.insert(refs.allele(kGluB1, row, 1));
  // Each code once (a code the catalogue lists twice holds both meanings), and the one value
  // of the fixture the catalogue does not list, the alternative "b/g".
  EXPECT_EQ(categories.size(), codes.size() + 1);
  std::map<std::string, std::string> labels;
  // A map would hide a code that comes twice, as the later label replaces the earlier; the
  // comparison of sizes above is what catches that.
  for (const json& c : categories) labels[c["value"]] = c["label"];
  EXPECT_EQ(labels.at("b/g"), "b or g");
  // "ag" is a code with more than one meaning in the catalogue; its label joins them with " | "
  // within a single category.
  EXPECT_NE(labels.at("ag").find(" | "), std::string::npos) << labels.at("ag");
  EXPECT_EQ(s().getJson("/brapi/v2/attributes/payne-score")["result"]["scale"]["dataType"],
            "Numerical");
  EXPECT_EQ(s().getJson("/brapi/v2/attributes/categories")["result"]["data"],
            json::parse(R"(["Glutenin allele","Rye translocation","Quality score"])"));
  EXPECT_EQ(s().getJson("/brapi/v2/commoncropnames")["result"]["data"],
            json::parse(R"(["Wheat"])"));
}

// The names are gathered in a set, so the order of the calls does not matter, but an added or
// dropped call fails the test. A new service therefore has to be entered here as well as in the
// server info.
TEST_F(Fixture, ServerInfoListsEveryCall) {
  const json info = s().getJson("/brapi/v2/serverinfo")["result"];
  std::set<std::string> services;
  for (const json& call : info["calls"]) {
    services.insert(call["service"].get<std::string>());
    EXPECT_EQ(call["versions"], json::parse(R"(["2.1"])"));
    EXPECT_EQ(call["contentTypes"], json::parse(R"(["application/json"])"));
  }
  EXPECT_EQ(services,
            (std::set<std::string>{"serverinfo", "commoncropnames", "germplasm",
                                   "germplasm/{germplasmDbId}", "germplasm/{germplasmDbId}/mcpd",
                                   "search/germplasm", "search/germplasm/{searchResultsDbId}",
                                   "attributes", "attributes/categories",
                                   "attributes/{attributeDbId}", "attributevalues",
                                   "attributevalues/{attributeValueDbId}", "search/attributes",
                                   "search/attributes/{searchResultsDbId}",
                                   "search/attributevalues",
                                   "search/attributevalues/{searchResultsDbId}"}));
}

// Walks the whole list at several page sizes and compares the ids gathered with those of a
// separately built cache. Comparing the sequences, not just their lengths, shows a record that is
// repeated, lost or out of order at a page boundary.
TEST(ApiPaging, EveryRecordOnceAtSeveralPageSizes) {
  const Services s(kSample);
  const auto snapshot = s.source->current();
  std::vector<std::string> expected;
  const auto lines = BrapiLinesCache(s.source, "http://127.0.0.1:8080/ventrask/").current();
  // Positions start at 1 while ids is indexed from 0, hence the p - 1.
  for (int p : snapshot->lines) expected.push_back(lines->ids[p - 1]);
  // Guards against a sample too short to test paging: with more than 8000 lines, a page size of
  // 1000 gives at least nine pages.
  ASSERT_GT(expected.size(), 8000u);
  for (int size : {1000, 777, 8479, 10000, 3000}) {
    std::vector<std::string> seen;
    // Division rounded up: 2500 records at 1000 a page would give (2500 + 999) / 1000 = 3 pages.
    const long pages = (static_cast<long>(expected.size()) + size - 1) / size;
    // Pages count from 0, so the last one with items is pages - 1. The loop goes one further on
    // purpose, to check that a page past the end is an empty list with correct totals and not an
    // error.
    for (long page = 0; page <= pages; ++page) {
      const json answer = s.getJson("/brapi/v2/germplasm?pageSize=" + std::to_string(size) +
                                    "&page=" + std::to_string(page));
      const json& pagination = answer["metadata"]["pagination"];
      EXPECT_EQ(pagination["currentPage"], page);
      EXPECT_EQ(pagination["totalCount"], expected.size());
      EXPECT_EQ(pagination["totalPages"], pages);
      // The items on the page; an empty page past the end reports the size asked.
      EXPECT_EQ(pagination["pageSize"], page < pages ? answer["result"]["data"].size() : size);
      for (const std::string& id : idsOf(answer)) seen.push_back(id);
    }
    EXPECT_EQ(seen, expected) << size;
  }
  // The default page size is 1000.
  EXPECT_EQ(s.getJson("/brapi/v2/germplasm")["result"]["data"].size(), 1000u);
}

// The expected total is worked out without the service: valueMask has one bit per value a line
// has, so a line with three bits set adds 3. The page count is taken from the first answer, and
// all pages are then read from 0.
TEST(ApiPaging, AttributeValuesOverAllPages) {
  const Services s(kSample);
  const auto snapshot = BrapiLinesCache(s.source, "http://127.0.0.1:8080/ventrask/").current();
  std::size_t expected = 0;
  for (int p : snapshot->lines) expected += std::popcount(snapshot->valueMask[p - 1]);
  std::set<std::string> seen;
  std::size_t listed = 0;
  const json first = s.getJson("/brapi/v2/attributevalues?pageSize=9999");
  const long pages = first["metadata"]["pagination"]["totalPages"];
  EXPECT_EQ(first["metadata"]["pagination"]["totalCount"], expected);
  for (long page = 0; page < pages; ++page) {
    const json answer =
        s.getJson("/brapi/v2/attributevalues?pageSize=9999&page=" + std::to_string(page));
    for (const std::string& id : idsOf(answer, "attributeValueDbId")) {
      seen.insert(id);
      ++listed;
    }
  }
  // Both counts are needed. The first shows that the pages together hold the right number of
  // items, the second that no id came twice in place of one left out.
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(seen.size(), expected);
}

// Takes the query already %-encoded and returns the ids in the order answered. It reads one page,
// which is enough for the fixture.
std::vector<std::string> germplasmFound(const Services& s, const std::string& query) {
  return idsOf(s.getJson("/brapi/v2/germplasm?" + query));
}

// Posts a search body and returns the ids found. The key has to suit the kind of search, for
// example attributeValueDbId for attributevalues. A status other than 200 is reported with the
// body, which usually says more than the parse that follows.
std::vector<std::string> searched(const Services& s, const std::string& what,
                                  const std::string& body, const char* key) {
  const http::Response r = s.call("POST", "/brapi/v2/search/" + what, body);
  EXPECT_EQ(r.status, 200) << *r.body;
  return idsOf(json::parse(*r.body), key);
}

using Ids = std::vector<std::string>;

TEST_F(Fixture, GermplasmFilters) {
  const struct {
    const char* query;
    Ids ids;
  } cases[] = {
      {"germplasmName=KRAKA", {"#1", "#2"}},  // repeated names, two germplasm
      {"germplasmName=KR%2C+SEL", {"#8"}},
      {"germplasmName=%C3%81RP%C3%81D", {"#7"}},  // UTF-8, as the answers write it
      {"germplasmName=kraka", {}},
      {"germplasmDbId=#4", {"#4"}},
      {"germplasmDbId=3", {}},  // the empty record is no germplasm
      {"germplasmDbId=04", {}},
      {"species=turgidum", {"#4"}},
      {"species=aestivum&germplasmName=KRAKA", {"#1", "#2"}},
      {"genus=Triticum&species=turgidum", {"#4"}},
      {"genus=Secale", {}},
      {"commonCropName=Wheat&germplasmDbId=#9", {"#9"}},
      {"commonCropName=Rice", {}},
      {"binomialName=Triticum+turgidum", {"#4"}},
      {"germplasmPUI=http%3A%2F%2F127.0.0.1%3A8080%2Fventrask%2Fbrapi%2Fv2%2Fgermplasm%2F#5", {"#5"}},
      {"accessionNumber=KRAKA", {}},  // the database holds none
      {"synonym=KRAKA", {}},
      {"programDbId=1", {}},
      {"germplasmDbId=#1&germplasmDbId=#5", {"#1", "#5"}},  // a repeated filter: either
      {"germplasmDbId=#1%2C#5", {"#1", "#5"}},              // a comma list: the same
      {"germplasmDbId=#9,#2,nothing", {"#2", "#9"}},
      {"germplasmDbId=1", {}},  // a position is no id
      {"unknownFilter=1&pageSize=2", {"#1", "#2"}},       // not a filter: ignored
  };
  // withIds goes over both the query and the expected ids, so the two sides name lines the same
  // way. The fixture's ids consist of letters, digits, "_" and "~", which need no escaping in a
  // query or in a JSON text.
  for (const auto& c : cases) EXPECT_EQ(germplasmFound(s(), withIds(c.query)), withIds(c.ids)) << c.query;
}

TEST_F(Fixture, SearchesOrWithinAndBetweenFields) {
  const struct {
    const char* what;
    const char* body;
    const char* key;
    Ids ids;
  } cases[] = {
      {"germplasm", R"({"germplasmNames":["KRAKA","D LINE"]})", "germplasmDbId", {"#1", "#2", "#9"}},
      {"germplasm",
       R"({"germplasmNames":["KRAKA","D LINE"],"germplasmDbIds":["#2","#9","#10"]})",
       "germplasmDbId",
       {"#2", "#9"}},
      {"germplasm", R"({"species":["turgidum"],"commonCropNames":["Wheat"]})", "germplasmDbId", {"#4"}},
      {"germplasm",
       R"({"germplasmNames":[]})",
       "germplasmDbId",
       {"#1", "#2", "#4", "#5", "#6", "#7", "#8", "#9", "#10", "#11"}},
      {"germplasm", R"({"programDbIds":["p1"]})", "germplasmDbId", {}},
      {"germplasm",
       R"({"germplasmDbIds":["#1","#2","#4"],"page":1,"pageSize":2})",
       "germplasmDbId",
       {"#4"}},
      {"germplasm", "", "germplasmDbId", {"#1", "#2", "#4", "#5", "#6", "#7", "#8", "#9", "#10", "#11"}},
      {"attributes",
       R"({"dataTypes":["Numerical"]})",
       "attributeDbId",
       {"payne-score", "rmax", "ext"}},
      {"attributes",
       R"({"attributeNames":["Glu-A1","RMAX"],"attributeCategories":["Quality score"]})",
       "attributeDbId",
       {"rmax"}},
      {"attributes",
       R"({"germplasmDbIds":["#9"],"attributeCategories":["Quality score"]})",
       "attributeDbId",
       {"ext"}},
      {"attributevalues",
       R"({"germplasmDbIds":["#4","#5"],"attributeDbIds":["1b1r","rmax"]})",
       "attributeValueDbId",
       {"#4.1b1r", "#4.rmax", "#5.1b1r"}},
      {"attributevalues",
       R"({"germplasmNames":["KRAKA"],"attributeNames":["Payne score"]})",
       "attributeValueDbId",
       {"#1.payne-score", "#2.payne-score"}},
      {"attributevalues",
       R"({"attributeValueDbIds":["#8.glu-a1","#8.glu-b3","#1.ext","x"]})",
       "attributeValueDbId",
       {"#1.ext", "#8.glu-a1"}},
  };
  // Values are expected by line and then in the order of the attribute list, whatever the order in
  // the body: #1.ext is asked for after #8.glu-a1 but comes first. #8.glu-b3 drops out because
  // that field is empty in the file.
  for (const auto& c : cases) EXPECT_EQ(searched(s(), c.what, withIds(c.body), c.key), withIds(c.ids)) << c.body;
}

TEST_F(Fixture, AttributeValueFilters) {
  const struct {
    const char* query;
    Ids ids;
  } cases[] = {
      {"germplasmDbId=#8", {"#8.glu-a1", "#8.glu-b1", "#8.glu-d1", "#8.payne-score"}},
      {"germplasmDbId=#9&attributeDbId=ext", {"#9.ext"}},
      {"attributeName=RMAX", {"#1.rmax", "#4.rmax"}},
      {"germplasmName=KRAKA&attributeDbId=glu-a1", {"#1.glu-a1", "#2.glu-a1"}},
      {"attributeValueDbId=#5.1b1r", {"#5.1b1r"}},
      {"attributeValueDbId=#5.rmax", {}},  // line 5 has no RMAX
      {"germplasmDbId=3", {}},
      {"programDbId=x", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(s().getJson("/brapi/v2/attributevalues?" + withIds(c.query)),
                    "attributeValueDbId"),
              withIds(c.ids))
        << c.query;
  }
  EXPECT_EQ(idsOf(s().getJson(withIds("/brapi/v2/attributes?germplasmDbId=#8")), "attributeDbId"),
            (Ids{"glu-a1", "glu-b1", "glu-d1", "payne-score"}));
}

// Each case has to fail for its own reason, so the message is checked as well as the status. Two
// cases look alike but differ: the page number of twenty nines does not fit in 64 bits and is
// refused as no whole number, while 18446744073709551615 in a body does fit and is refused by the
// upper limit. The 70000 blanks are not valid JSON either, yet the answer must be about their
// length.
TEST_F(Fixture, BadRequestsAnswer400WithAMessage) {
  // Forty arrays inside one another, which is itself well-formed JSON; put into an object, it goes
  // past the limit of 16 on depth alone.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  const struct {
    const char* method;
    std::string target;
    // A std::string and not a const char*, because the last case ends in a NUL byte. It is built
    // with an explicit length of 8; without that the text would end before the NUL and be valid
    // JSON.
    std::string body;
    const char* message;
  } cases[] = {
      {"GET", "/brapi/v2/germplasm?page=-1", "", "page must be 0 or more"},
      {"GET", "/brapi/v2/germplasm?pageSize=0", "", "pageSize must be 1 or more"},
      {"GET", "/brapi/v2/germplasm?page=abc", "", "page must be a whole number"},
      {"GET", "/brapi/v2/attributevalues?pageSize=1.5", "", "pageSize must be a whole number"},
      {"GET", "/brapi/v2/attributes?pageSize=", "", "pageSize must be a whole number"},
      {"GET", "/brapi/v2/germplasm?page=99999999999999999999", "", "page must be a whole number"},
      {"GET", "/brapi/v2/germplasm?page=1&page=2", "", "page given more than once"},
      {"GET", "/brapi/v2/germplasm?germplasmName=%zz", "", "a broken %-escape"},
      {"GET", "/brapi/v2/germplasm?germplasmName=%4", "", "a broken %-escape"},
      {"GET", "/brapi/v2/germplasm?x=" + std::string(9000, 'a'), "", "longer than 8192 bytes"},
      {"GET", "/brapi/v2/commoncropnames?page=-3", "", "page must be 0 or more"},
      {"POST", "/brapi/v2/search/germplasm", "{not json", "not valid JSON"},
      {"POST", "/brapi/v2/search/germplasm", "[1,2]", "must be a JSON object"},
      {"POST", "/brapi/v2/search/germplasm", R"({"germplasmNames":"KRAKA"})",
       "germplasmNames must be a list of texts"},
      {"POST", "/brapi/v2/search/attributevalues", R"({"germplasmDbIds":[1]})",
       "germplasmDbIds must be a list of texts"},
      {"POST", "/brapi/v2/search/attributes", R"({"pageSize":"ten"})",
       "pageSize must be a whole number"},
      {"POST", "/brapi/v2/search/germplasm", R"({"pageSize":0})", "pageSize must be 1 or more"},
      {"POST", "/brapi/v2/search/germplasm", R"({"page":-5})", "page must be 0 or more"},
      {"POST", "/brapi/v2/search/germplasm", "{\"a\":" + deep + "}", "nests deeper than 16"},
      {"POST", "/brapi/v2/search/germplasm", std::string(70000, ' '), "longer than 65536 bytes"},
      {"POST", "/brapi/v2/search/germplasm", std::string("{\"\xff\xfe\":1}"), "not valid JSON"},
      {"POST", "/brapi/v2/search/germplasm", R"({"page":18446744073709551615})",
       "page must be at most 1000000000"},
      {"POST", "/brapi/v2/search/germplasm", std::string("{\"a\":1}\0", 8), "not valid JSON"},
  };
  for (const auto& c : cases) {
    const http::Response r = s().call(c.method, c.target, c.body);
    // The trace is cut to 80 characters because one target carries 9000 letters.
    SCOPED_TRACE(c.target.substr(0, 80));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.contentType, "application/json");
    const json text = json::parse(*r.body);
    // An ASSERT, since reading the text from a value of another type would throw instead of giving
    // a readable failure.
    ASSERT_TRUE(text.is_string());
    EXPECT_EQ(text.get<std::string>().rfind("ERROR - ", 0), 0u);
    EXPECT_NE(text.get<std::string>().find(c.message), std::string::npos) << text;
  }
}

// The path is judged before the method, so DELETE on an unknown path is a 404. The method in turn
// is judged before the id: PUT on germplasm/1 is a 405, although a GET there is a 404. An expected
// Allow of "" means the header is absent or empty, as headerOf returns "" for both. In the last
// loop, status 0 is what Services::call returns when the services decline a path, which is
// different from their own 404.
TEST_F(Fixture, UnknownPathsAnswer404AndWritesAnswer405) {
  const struct {
    const char* method;
    const char* target;
    int status;
    const char* allow;
  } cases[] = {
      {"GET", "/brapi/v2/locations", 404, ""},
      {"GET", "/brapi/v2/", 404, ""},
      {"GET", "/brapi/v2", 404, ""},
      {"GET", "/brapi/v2/germplasm/1/pedigree", 404, ""},
      {"GET", "/brapi/v2/germplasm/", 404, ""},
      {"GET", "/brapi/v2/germplasm/99999", 404, ""},
      {"GET", "/brapi/v2/germplasm/%4BRAKA", 200, ""},  // an id segment is %-decoded
      {"GET", "/brapi/v2/germplasm/1", 404, ""},       // a position is no id
      {"GET", "/brapi/v2/attributes/none", 404, ""},
      {"GET", "/brapi/v2/attributevalues/KRAKA~~2.rmax", 404, ""},
      {"GET", "/brapi/v2/search/germplasm/123", 404, ""},  // no stored searches
      {"DELETE", "/brapi/v2/nothing", 404, ""},
      {"POST", "/brapi/v2/germplasm", 405, "GET, OPTIONS"},
      {"PUT", "/brapi/v2/germplasm/1", 405, "GET, OPTIONS"},
      {"PUT", "/brapi/v2/attributes/glu-a1", 405, "GET, OPTIONS"},
      {"POST", "/brapi/v2/attributevalues", 405, "GET, OPTIONS"},
      {"DELETE", "/brapi/v2/serverinfo", 405, "GET, OPTIONS"},
      {"GET", "/brapi/v2/search/germplasm", 405, "POST, OPTIONS"},
      {"PATCH", "/brapi/v2/search/attributes", 405, "POST, OPTIONS"},
      {"POST", "/export/lines.csv", 405, "GET, HEAD"},
  };
  for (const auto& c : cases) {
    const http::Response r = s().call(c.method, c.target);
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    EXPECT_EQ(r.status, c.status) << *r.body;
    EXPECT_EQ(headerOf(r, "Allow"), c.allow);
    EXPECT_EQ(headerOf(r, "Access-Control-Allow-Origin"), "*");
    if (c.status == 404) {
      EXPECT_TRUE(json::parse(*r.body).is_string());
    }
  }
  // Paths outside the services are not theirs.
  for (const char* target : {"/", "/brapi/v1/germplasm", "/brapi/v2x", "/export/other.csv"})
    EXPECT_EQ(s().get(target).status, 0) << target;
}

// A browser keeps an answer from a script of another origin if the header is missing, and that
// includes errors, so the targets mix good requests, a 404 and 400s. The POST to the download adds
// a 405.
TEST_F(Fixture, CorsOnEveryAnswerAndThePreflight) {
  // Every answer that leaves the services, errors included, for the API and the download.
  for (const char* target : {"/brapi/v2/serverinfo", "/brapi/v2/germplasm", "/brapi/v2/germplasm/KRAKA",
                             "/brapi/v2/attributevalues?germplasmDbId=KRAKA", "/brapi/v2/nothing",
                             "/brapi/v2/germplasm?page=-1", "/export/lines.csv",
                             "/export/lines.csv?colour=red"}) {
    EXPECT_EQ(headerOf(s().get(target), "Access-Control-Allow-Origin"), "*") << target;
  }
  EXPECT_EQ(headerOf(s().call("POST", "/export/lines.csv"), "Access-Control-Allow-Origin"), "*");
  const struct {
    const char* target;
    const char* methods;
  } preflights[] = {
      {"/brapi/v2/search/germplasm", "POST, OPTIONS"},
      {"/brapi/v2/germplasm/42", "GET, OPTIONS"},
      {"/export/lines.csv", "GET, HEAD, OPTIONS"},
  };
  // A preflight asks about the path and not the record: germplasm/42 is no id of the fixture and
  // still gets 204. Both headers must list the same methods, and the body must be empty, as a 204
  // has none.
  for (const auto& c : preflights) {
    const http::Response preflight = s().call("OPTIONS", c.target);
    EXPECT_EQ(preflight.status, 204) << c.target;
    EXPECT_EQ(headerOf(preflight, "Access-Control-Allow-Origin"), "*") << c.target;
    EXPECT_EQ(headerOf(preflight, "Access-Control-Allow-Methods"), c.methods) << c.target;
    EXPECT_EQ(headerOf(preflight, "Allow"), c.methods) << c.target;
    EXPECT_NE(headerOf(preflight, "Access-Control-Allow-Headers").find("Content-Type"),
              std::string::npos);
    EXPECT_EQ(*preflight.body, "") << c.target;
  }
  // A path no call has is still the API's 404, preflight or not.
  EXPECT_EQ(s().call("OPTIONS", "/brapi/v2/nothing").status, 404);
}

// The steps build on one another: the answer of the untouched file, then a changed file, then no
// file. The removal has to come last, since nothing writes the file back.
TEST_F(Fixture, IdsAreStableAndAChangedFileIsReadAgain) {
  const std::string before = *s().get("/brapi/v2/germplasm?pageSize=100").body;
  // A restart: a new source over the same file gives the same answer.
  EXPECT_EQ(*Services(dir_).get("/brapi/v2/germplasm?pageSize=100").body, before);
  const auto first = s().source->current();
  EXPECT_EQ(s().source->current(), first);  // unchanged: the same snapshot

  // The same size, another line at position 1.
  std::string changed = kApiFixture;
  // "ZRAKA" is as long as the "KRAKA" it replaces, so the size of the file stays the same and
  // cannot be what gives the change away.
  changed.replace(0, 5, "ZRAKA");
  writeBytes(dir_ / "kincs.csv", changed);
  EXPECT_EQ(s().getJson("/brapi/v2/germplasm/ZRAKA")["result"]["additionalInfo"]["position"], "1");

  std::filesystem::remove(dir_ / "kincs.csv");
  const http::Response missing = s().get("/brapi/v2/germplasm");
  // Without the file, the calls that need its lines answer 503, the download included, while the
  // server info lists just the calls and still answers 200.
  EXPECT_EQ(missing.status, 503);
  EXPECT_TRUE(json::parse(*missing.body).is_string());
  EXPECT_EQ(s().get("/export/lines.csv").status, 503);
  EXPECT_EQ(s().get("/brapi/v2/serverinfo").status, 200);
}

// Six threads make 150 requests each while this one replaces the file twenty times. Each answer
// must be a 200 with whole JSON, whichever state of the file it was made from.
TEST_F(Fixture, ManyThreadsWhileTheFileChanges) {
  std::vector<std::thread> threads;
  // The threads count failures here and the check comes after the joins, so a bad run gives one
  // number instead of up to 900 messages.
  std::atomic<int> bad{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        const std::string target = t % 2 ? "/brapi/v2/germplasm/D_LINE" : "/brapi/v2/attributevalues";
        const http::Response r = s().get(target);
        if (r.status != 200 || !json::accept(*r.body)) ++bad;
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    std::string changed = kApiFixture;
    changed[0] = static_cast<char>('A' + i);
    // The new content is written beside the file and then renamed over it. Writing in place would
    // let a reader open a truncated or half-written file, and the test would fail for a reason of
    // its own making.
    writeBytes(dir_ / "kincs.csv.new", changed);
    std::filesystem::rename(dir_ / "kincs.csv.new", dir_ / "kincs.csv");
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(bad, 0);
}

// Runs the query tool's code in this process and returns what it prints. The arguments are taken
// by value so that --dir can be added without touching the caller's table. Arguments the parser
// refuses make std::get throw, which fails the test.
std::string queryToolCsv(const std::filesystem::path& dir, std::vector<std::string> args) {
  args.push_back("--dir=" + dir.string());
  auto options = std::get<QueryOptions>(parseQueryOptions(args));
  std::ostringstream out, err;
  EXPECT_EQ(runQuery(options, out, err), 0) << err.str();
  return out.str();
}

// Each parameter of the download has an option of the same name in the tool, and both outputs must
// agree byte for byte. %3D is the "=" between locus and code; a repeated allele parameter
// corresponds to a repeated --allele, and the locus may be in lower case.
TEST(ApiCsvExport, TheSameCsvAsTheQueryTool) {
  const Services s(kSample);
  const struct {
    const char* query;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"country=Hungary", {"--country", "Hungary"}},
      {"allele=Glu-D1%3Dd&allele=glu-b1%3Db", {"--allele", "Glu-D1=d", "--allele", "glu-b1=b"}},
      {"name=AB&country=France", {"--name", "AB", "--country", "France"}},
      {"name=NOBODY", {"--name", "NOBODY"}},
  };
  for (const auto& c : cases) {
    const http::Response r = s.get("/export/lines.csv?" + std::string(c.query));
    EXPECT_EQ(r.status, 200) << c.query << *r.body;
    EXPECT_EQ(r.contentType, "text/csv; charset=utf-8");
    EXPECT_EQ(headerOf(r, "Content-Disposition"), "attachment; filename=\"lines.csv\"");
    EXPECT_EQ(*r.body, queryToolCsv(kSample, c.args)) << c.query;
  }
}

// The first check is about encoding: the file holds the letter as the single byte C1, while the
// query and the option give it as the UTF-8 pair C3 81.
TEST_F(Fixture, CsvExportOfTheFixtureAndItsBadParameters) {
  EXPECT_EQ(*s().get("/export/lines.csv?name=%C3%81R").body,
            queryToolCsv(dir_, {"--name", "\xC3\x81R"}));
  EXPECT_EQ(*s().get("/export/lines.csv?country=CIMMYT").body,
            queryToolCsv(dir_, {"--country", "CIMMYT"}));
  // A locus given twice is recognised whatever its case, as Glu-A1 and GLU-A1 show. dir is an
  // option of the tool but not a parameter here, so a request cannot choose the directory that is
  // read.
  const struct {
    const char* query;
    const char* message;
  } cases[] = {
      {"allele=Glu-X1%3Da", "unknown locus 'Glu-X1'"},
      {"allele=Glu-A1", "allele wants LOCUS=CODE"},
      {"allele=Glu-A1%3D", "no code given for Glu-A1"},
      {"allele=Glu-A1%3Da&allele=GLU-A1%3Db", "Glu-A1 given twice"},
      {"name=a&name=b", "name given twice"},
      {"names=list.txt", "unknown parameter 'names'"},
      {"dir=/etc", "unknown parameter 'dir'"},
      {"country=%", "broken %-escape"},
  };
  for (const auto& c : cases) {
    const http::Response r = s().get("/export/lines.csv?" + std::string(c.query));
    EXPECT_EQ(r.status, 400) << c.query;
    EXPECT_NE(r.body->find(c.message), std::string::npos) << c.query << ": " << *r.body;
  }
}

// Requests of random bytes: every one gets an answer of a known status, with a JSON body on
// the BrAPI paths, and nothing crashes.
TEST_F(Fixture, RandomRequestsGetAnAnswer) {
  // A constant seed, so that a failing run can be repeated.
  std::mt19937 random(20261220);
  const std::vector<std::string> stems = {"/brapi/v2/", "/brapi/v2/germplasm/", "/brapi/v2/search/",
                                          "/brapi/v2/attributevalues/", "/export/lines.csv"};
  const std::vector<std::string> methods = {"GET", "POST", "PUT", "OPTIONS", "HEAD", "\x01\xff"};
  // Gives 0 to most bytes, each of any value from 0 to 255, so NULs, broken UTF-8 and stray "%"
  // signs all turn up.
  auto bytes = [&](std::size_t most) {
    std::string text(random() % (most + 1), '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    return text;
  };
  for (int i = 0; i < 3000; ++i) {
    http::Request request;
    request.method = methods[random() % methods.size()];
    request.path = stems[random() % stems.size()] + (random() % 2 ? bytes(12) : "");
    request.query = random() % 2 ? bytes(40) : "page=" + bytes(3) + "&pageSize=" + bytes(3);
    // One body in three has the shape of a real search with random bytes as the id, to reach the
    // code behind the JSON parser, which pure noise would seldom pass.
    request.body = random() % 3 ? bytes(60) : "{\"germplasmDbIds\":[\"" + bytes(5) + "\"]}";
    request.origin = bytes(10);
    // Calls handle directly, because Services::call splits its target at the first "?" and sets
    // the origin itself, while here a random path may contain a "?" and the origin is random too.
    // No answer means that the path does not belong to the services, which is allowed.
    std::optional<http::Response> r = s().data.handle(request);
    if (!r) continue;
    EXPECT_TRUE(r->status == 200 || r->status == 204 || r->status == 400 || r->status == 404 ||
                r->status == 405)
        << r->status;
    // A 204 is left out because its empty body is not valid JSON.
    if (request.path.starts_with("/brapi/v2") && r->status != 204) {
      EXPECT_TRUE(json::accept(*r->body)) << r->body->substr(0, 200);
    }
  }
}

// Ties the code table to the reference list: a country added to the list without a code fails
// here.
TEST(ApiCountryCodes, EveryCountryOfTheListHasAnEntry) {
  ReferenceData refs;
  refs.load();
  const CountryCodes codes;
  for (int i = 1; i <= refs.countryCount(); ++i) {
    const std::string& name = refs.country(i);
    // Must stop the test when the name is missing, as the next line dereferences the result of
    // find.
    ASSERT_TRUE(codes.all().contains(name)) << name;
    const std::string& code = codes.all().find(name)->second;
    if (name == "CIMMYT") {
      EXPECT_EQ(code, "") << name;
    } else {
      EXPECT_EQ(code.size(), 3u) << name;
      EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) {
        return c >= 'A' && c <= 'Z';
      })) << name;
    }
  }
  EXPECT_EQ(codes.all().size(), 79u);  // "Iran" stands twice in the list
  // CIMMYT has an entry with an empty code in the table, and of() turns that into no code at all.
  // The lookup is exact, so "Hungary" with a trailing blank finds nothing, while spellings such as
  // "Tunesia" have entries of their own.
  const struct {
    const char* origin;
    std::optional<std::string_view> code;
  } cases[] = {
      {"Tunesia", "TUN"}, {"Litvania", "LTU"},      {"Yugoslavia", "YUG"},      {"U.K.", "GBR"},
      {"U.S.A.", "USA"},  {"CIMMYT", std::nullopt}, {"Hungary ", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(codes.of(c.origin), c.code) << c.origin;
}

}  // namespace
}  // namespace ventrask::test
