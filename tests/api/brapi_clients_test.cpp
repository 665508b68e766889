// What BrAPI clients rely on beyond the schemas, over the API fixture: ids that keep naming
// their line when the file is edited, kept searches, comma lists, paging at the edges, the
// MCPD call, scales that hold every served value, and the forms of an answer (Accept, gzip,
// ETag and 304).
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <map>
#include <thread>

#include "api/gzip_body.h"
#include "services_fixture.h"

namespace ventrask::test {
namespace {

using nlohmann::json;

class Clients : public ServicesOnFixture {};

// What an id says of its line, without the fields an edit elsewhere changes.
json lineOf(const Services& s, const std::string& id) {
  const http::Response r = s.get("/brapi/v2/germplasm/" + id);
  if (r.status != 200) return r.status;
  json g = json::parse(*r.body)["result"];
  g["additionalInfo"].erase("position");
  json values = json::array();
  const json answer = s.getJson("/brapi/v2/attributevalues?germplasmDbId=" + id);
  for (const json& v : answer["result"]["data"]) values.push_back(v["value"]);
  return {{"germplasm", g}, {"values", values}};
}

TEST_F(Clients, EveryOtherIdNamesItsLineAfterEdits) {
  std::map<std::string, json> before;
  for (int position : kFixtureLines) before[fixtureId(position)] = lineOf(s(), fixtureId(position));

  // A line inserted at the top, RYE LINE removed, D LINE's Glu-A1 changed from d to a.
  std::string edited = "NEW LINE,France,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n" + std::string(kApiFixture);
  const std::size_t rye = edited.find("RYE LINE");
  edited.erase(rye, edited.find('\n', rye) + 1 - rye);
  const std::size_t d = edited.find("D LINE,U.S.A.,d");
  edited.replace(d + std::string("D LINE,U.S.A.,").size(), 1, "a");
  writeBytes(dir_ / "kincs.csv", edited);

  EXPECT_EQ(lineOf(s(), "RYE_LINE"), 404);
  EXPECT_EQ(s().getJson("/brapi/v2/germplasm/NEW_LINE")["result"]["additionalInfo"]["position"], "1");
  for (const auto& [id, line] : before) {
    if (id == "RYE_LINE") continue;
    SCOPED_TRACE(id);
    const json now = lineOf(s(), id);
    ASSERT_TRUE(now.is_object() && !now["values"].empty()) << now;
    if (id == "D_LINE") {
      EXPECT_EQ(now["germplasm"], line["germplasm"]);
      EXPECT_EQ(now["values"][0], "a");
    } else {
      EXPECT_EQ(now, line);
    }
  }
  // The position moved with the insertion and stays readable.
  EXPECT_EQ(s().getJson("/brapi/v2/germplasm/KRAKA~~2")["result"]["additionalInfo"]["position"], "3");
}

TEST_F(Clients, ASearchIsReadAgainByItsId) {
  const http::Response posted = s().call("POST", "/brapi/v2/search/germplasm",
                                         R"({"germplasmNames":["KRAKA","D LINE"],"pageSize":2})");
  ASSERT_EQ(posted.status, 200);
  const json first = json::parse(*posted.body);
  EXPECT_EQ(idsOf(first), (std::vector<std::string>{"KRAKA", "KRAKA~~2"}));
  const std::string id = first["result"]["searchResultsDbId"];
  ASSERT_FALSE(id.empty());
  const json page1 = s().getJson("/brapi/v2/search/germplasm/" + id + "?pageSize=2&page=1");
  EXPECT_EQ(idsOf(page1), (std::vector<std::string>{"D_LINE"}));
  EXPECT_EQ(page1["metadata"]["pagination"]["totalCount"], 3);

  const json values = json::parse(*s().call("POST", "/brapi/v2/search/attributevalues",
                                           R"({"germplasmDbIds":["RYE_LINE"],"attributeDbIds":["1b1r"]})")
                                       .body);
  const std::string valuesId = values["result"]["searchResultsDbId"];
  EXPECT_EQ(idsOf(s().getJson("/brapi/v2/search/attributevalues/" + valuesId), "attributeValueDbId"),
            (std::vector<std::string>{"RYE_LINE.1b1r"}));
  // An id is the search's own: not another entity's, not made up.
  for (const std::string& target : {"/brapi/v2/search/germplasm/" + valuesId,
                                   std::string("/brapi/v2/search/attributes/0123456789abcdef")}) {
    const http::Response r = s().get(target);
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_TRUE(json::parse(*r.body).is_string());
  }
}

// The WARNINGs of an answer's metadata.status that speak of the largest page size.
int pageSizeWarnings(const json& answer) {
  int found = 0;
  for (const json& m : answer["metadata"]["status"])
    if (m["messageType"] == "WARNING" && m["message"].get<std::string>().find("10000") != std::string::npos)
      ++found;
  return found;
}

TEST_F(Clients, PagingAtTheEdges) {
  // An empty page says the size asked, so that a client knows it is paged.
  const json past = s().getJson("/brapi/v2/germplasm?pageSize=4&page=9");
  EXPECT_EQ(past["result"]["data"], json::array());
  EXPECT_EQ(past["metadata"]["pagination"]["pageSize"], 4);
  const json none = s().getJson("/brapi/v2/germplasm?germplasmDbId=nothing");
  EXPECT_EQ(none["metadata"]["pagination"]["pageSize"], 1000);
  EXPECT_EQ(none["metadata"]["pagination"]["totalPages"], 0);

  // Above the most: served at the most, with a warning.
  for (const auto& [method, target, body] :
       {std::tuple{"GET", "/brapi/v2/germplasm?pageSize=50000", ""},
        std::tuple{"POST", "/brapi/v2/search/germplasm", R"({"pageSize":99999999999})"}}) {
    const http::Response r = s().call(method, target, body);
    ASSERT_EQ(r.status, 200) << target;
    const json answer = json::parse(*r.body);
    EXPECT_EQ(answer["result"]["data"].size(), kFixtureLines.size());
    EXPECT_EQ(pageSizeWarnings(answer), 1) << target;
    // The fixture's short file says so too, beside the page size's warning.
    EXPECT_EQ(answer["metadata"]["status"].size(), 2u) << target;
  }
  EXPECT_EQ(pageSizeWarnings(s().getJson("/brapi/v2/germplasm")), 0);
}

TEST_F(Clients, McpdOfALine) {
  const json cimmyt = s().getJson("/brapi/v2/germplasm/ALT_LINE/mcpd")["result"];
  EXPECT_EQ(cimmyt["germplasmDbId"], "ALT_LINE");
  EXPECT_EQ(cimmyt["accessionNames"], json::parse(R"(["ALT LINE"])"));
  EXPECT_EQ(cimmyt["genus"], "Triticum");
  EXPECT_EQ(cimmyt["species"], "aestivum");
  EXPECT_EQ(cimmyt["speciesAuthority"], "L.");
  EXPECT_TRUE(cimmyt["countryOfOrigin"].is_null());
  ASSERT_EQ(cimmyt["breedingInstitutes"].size(), 1u);
  EXPECT_EQ(cimmyt["breedingInstitutes"][0]["instituteCode"], "MEX002");
  EXPECT_EQ(cimmyt["germplasmPUI"], "http://127.0.0.1:8080/ventrask/brapi/v2/germplasm/ALT_LINE");

  const json durum = s().getJson("/brapi/v2/germplasm/DURUM_LINE/mcpd")["result"];
  EXPECT_EQ(durum["species"], "turgidum");
  EXPECT_EQ(durum["subtaxon"], "subsp. durum");
  EXPECT_EQ(durum["subtaxonAuthority"], "(Desf.) Husn.");
  EXPECT_EQ(durum["countryOfOrigin"], "ITA");
  EXPECT_EQ(durum["breedingInstitutes"], json::array());
  EXPECT_EQ(s().get("/brapi/v2/germplasm/NOTHING/mcpd").status, 404);
}

// Every value served, page by page, against the scale of its attribute; the count checked.
std::size_t checkValuesAgainstScales(const Services& s) {
  std::map<std::string, json> scales;
  const json attributes = s.getJson("/brapi/v2/attributes");
  for (const json& a : attributes["result"]["data"]) scales[a["attributeDbId"]] = a["scale"]["validValues"];
  std::size_t checked = 0;
  for (int page = 0;; ++page) {
    const json values = s.getJson("/brapi/v2/attributevalues?pageSize=10000&page=" + std::to_string(page));
    if (values["result"]["data"].empty()) break;
    for (const json& v : values["result"]["data"]) {
      const json& valid = scales.at(v["attributeDbId"]);
      const std::string value = v["value"];
      SCOPED_TRACE(v["attributeValueDbId"].get<std::string>() + " = " + value);
      if (valid["categories"].empty()) {
        const double number = std::stod(value);
        EXPECT_GE(number, std::stod(valid["minimumValue"].get<std::string>()));
        EXPECT_LE(number, std::stod(valid["maximumValue"].get<std::string>()));
      } else {
        bool found = false;
        for (const json& c : valid["categories"]) found = found || c["value"] == value;
        EXPECT_TRUE(found);
      }
      ++checked;
    }
  }
  return checked;
}

TEST(ClientsOverTheSample, EveryServedValueIsInsideItsScale) {
  const Services s(std::filesystem::path(VENTRASK_SOURCE_DIR) / "data/sample");
  EXPECT_GT(checkValuesAgainstScales(s), 50000u);
}

TEST_F(Clients, EveryServedValueIsInsideItsScale) {
  EXPECT_GT(checkValuesAgainstScales(s()), 50u);
  std::map<std::string, json> scales;
  const json attributes = s().getJson("/brapi/v2/attributes");
  for (const json& a : attributes["result"]["data"]) scales[a["attributeDbId"]] = a["scale"]["validValues"];
  // The labels say what an alternative and an absent locus are.
  std::map<std::string, std::string> b1;
  for (const json& c : scales.at("glu-b1")["categories"]) b1[c["value"]] = c["label"];
  EXPECT_EQ(b1.at("b/g"), "b or g");
  std::map<std::string, std::string> rye;
  for (const json& c : scales.at("1b1r")["categories"]) rye[c["value"]] = c["label"];
  EXPECT_EQ(rye.size(), 3u);
  EXPECT_TRUE(rye.contains("possible"));
}

std::string gunzipped(const std::string& bytes) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out(bytes.size() * 50 + 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return result == Z_STREAM_END ? out : "(not gzip)";
}

TEST_F(Clients, GzipWhenAskedForAnswersOverOneKibibyte) {
  const struct {
    const char* target;
    const char* acceptEncoding;
    bool gzipped;
  } cases[] = {
      {"/brapi/v2/germplasm", "gzip, deflate", true},
      {"/brapi/v2/germplasm", "deflate, br", false},
      {"/brapi/v2/germplasm", "gzip;q=0", false},
      {"/brapi/v2/germplasm", "", false},
      {"/export/lines.csv", "GZIP", true},
      {"/brapi/v2/commoncropnames", "gzip", false},  // under 1 KiB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.acceptEncoding);
    const std::string plain = *s().get(c.target).body;
    const http::Response r = s().call("GET", c.target, "", "", c.acceptEncoding);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(headerOf(r, "Content-Encoding"), c.gzipped ? "gzip" : "");
    EXPECT_EQ(c.gzipped ? gunzipped(*r.body) : *r.body, plain);
  }
}

TEST_F(Clients, EntityTagsAnd304) {
  for (const char* target : {"/brapi/v2/germplasm?pageSize=3", "/export/lines.csv"}) {
    SCOPED_TRACE(target);
    const http::Response first = s().get(target);
    const std::string tag = headerOf(first, "ETag");
    ASSERT_FALSE(tag.empty());
    const http::Response again = s().call("GET", target, "", "", "", tag);
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(*again.body, "");
    EXPECT_EQ(headerOf(again, "ETag"), tag);
    // The gzip form has a tag of its own.
    const std::string gzipTag = headerOf(s().call("GET", target, "", "", "gzip"), "ETag");
    EXPECT_NE(gzipTag, tag);
    EXPECT_EQ(s().call("GET", target, "", "", "gzip", "\"other\", " + gzipTag).status, 304);
    EXPECT_EQ(s().call("GET", target, "", "", "", "\"other\"").status, 200);
  }
  const std::string tag = headerOf(s().get("/brapi/v2/germplasm"), "ETag");
  // An edited file is a new snapshot: the old tag no longer holds.
  std::string changed = kApiFixture;
  changed.replace(0, 5, "ZRAKA");
  writeBytes(dir_ / "kincs.csv", changed);
  const http::Response fresh = s().call("GET", "/brapi/v2/germplasm", "", "", "", tag);
  EXPECT_EQ(fresh.status, 200);
  EXPECT_NE(fresh.body->find("ZRAKA"), std::string::npos);
  // Errors and searches carry no tag.
  EXPECT_EQ(headerOf(s().get("/brapi/v2/germplasm/NOTHING"), "ETag"), "");
  EXPECT_EQ(headerOf(s().call("POST", "/brapi/v2/search/germplasm", "{}"), "ETag"), "");
}

// Many clients asking at once for a large answer nobody asked for yet: it is built once, and
// every one of them gets the same bytes; a small answer (never kept) is built by each.
TEST(ClientsOverTheSample, ManyFirstAskersOfAKeptAnswerWaitForOneBuild) {
  const Services s(std::filesystem::path(VENTRASK_SOURCE_DIR) / "data/sample");
  const struct {
    const char* target;
    const char* acceptEncoding;
    bool kept;
  } cases[] = {
      {"/export/lines.csv", "gzip", true},
      {"/brapi/v2/germplasm?pageSize=10000", "", true},
      {"/brapi/v2/serverinfo", "gzip", false},
  };
  constexpr int kAskers = 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::size_t buildsBefore = s.data.keptAnswerBuilds();
    std::vector<http::Response> answers(kAskers);
    std::atomic<int> ready{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < kAskers; ++i) {
      askers.emplace_back([&, i] {
        // All start together, so that they ask while the first one builds.
        ready.fetch_add(1);
        while (ready.load() < kAskers) std::this_thread::yield();
        answers[i] = s.call("GET", c.target, "", "", c.acceptEncoding);
      });
    }
    for (std::thread& t : askers) t.join();
    for (const http::Response& a : answers) {
      EXPECT_EQ(a.status, 200);
      EXPECT_EQ(*a.body, *answers[0].body);
      EXPECT_EQ(headerOf(a, "ETag"), headerOf(answers[0], "ETag"));
    }
    EXPECT_GT(answers[0].body->size(), c.kept ? http::AnswerCache::kSmallestKept : 0u);
    if (c.kept) {
      EXPECT_EQ(s.data.keptAnswerBuilds() - buildsBefore, 1u);
    }
  }
}

TEST_F(Clients, AcceptChoosesTheAnswerOr406) {
  const struct {
    const char* target;
    const char* accept;
    int status;
  } cases[] = {
      {"/brapi/v2/germplasm", "application/json", 200},
      {"/brapi/v2/germplasm", "*/*", 200},
      {"/brapi/v2/germplasm", "application/*;q=0.5, text/plain", 200},
      {"/brapi/v2/germplasm", "text/csv", 406},
      {"/brapi/v2/germplasm", "application/json;q=0", 406},
      {"/export/lines.csv", "text/csv", 200},
      {"/export/lines.csv", "text/*", 200},
      {"/export/lines.csv", "application/json", 406},
  };
  for (const auto& c : cases)
    EXPECT_EQ(s().call("GET", c.target, "", c.accept).status, c.status) << c.target << " " << c.accept;
  // A browser opening a germplasm's address is sent to the line's page.
  const http::Response page = s().call("GET", "/brapi/v2/germplasm/KRAKA~~2", "",
                                       "text/html,application/xhtml+xml,*/*;q=0.8");
  EXPECT_EQ(page.status, 303);
  EXPECT_EQ(headerOf(page, "Location"), "http://127.0.0.1:8080/ventrask/lines/KRAKA~~2");
  EXPECT_EQ(s().call("GET", "/brapi/v2/germplasm/KRAKA~~2", "", "application/json, text/html").status,
            200);
}

}  // namespace
}  // namespace ventrask::test
