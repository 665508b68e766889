// /stats and its CSV files in-process: each HTML table holds exactly its CSV's cells, the
// statistics are kept per snapshot (and made again when the file changes), a malformed
// filter is a 400 page, and ventrask-query --stats prints the very CSV of the download.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "domain/line_snapshot.h"
#include "api/stats_service.h"
#include "pages_fixture.h"
#include "stats_query.h"

namespace ventrask {
namespace {

namespace fs = std::filesystem;

using test::Answer;

// Calls the service directly, with no socket. An address the service does not answer comes back as
// status 0, so a test can tell "not mine" from an error page.
Answer get(const http::Service& service, const std::string& target) {
  return test::answerOf(service.handle(test::getRequest(target)));
}

// Turns the page's character references back into text, so that cells compare with the raw CSV
// fields. The ampersand comes last: "&amp;lt;" must end as the text "&lt;", while an earlier
// ampersand step would turn it into "<".
std::string unescaped(std::string text) {
  const std::pair<const char*, const char*> references[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : references) {
    // The search goes on after the character just put in, so only one level of escaping is
    // removed: "&amp;amp;" becomes "&amp;", not "&".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, std::strlen(from), to);
  }
  return text;
}

using Rows = std::vector<std::vector<std::string>>;

// The header and body cells of the page's table with that id.
Rows htmlTable(const std::string& page, const std::string& id) {
  // An id the page does not have gives no rows at all, not even a header row.
  const std::size_t start = page.find("<table id=\"table-" + id + "\">");
  if (start == std::string::npos) return {};
  const std::string table = page.substr(start, page.find("</table>", start) - start);
  Rows rows;
  // The dot matches no line break and the row tag allows no attributes, so a row is found only
  // when it is a plain tr element on one line. The lazy match stops at the first closing tag, or
  // one match would swallow all rows.
  static const std::regex row("<tr>(.*?)</tr>");
  static const std::regex cell("<t[hd][^>]*>(.*?)</t[hd]>");
  for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator(); ++r) {
    // The match is copied into a named string because the cell iterators point into it and need it
    // alive for the whole inner loop.
    const std::string inner = (*r)[1];
    auto& out = rows.emplace_back();
    for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c)
      out.push_back(unescaped((*c)[1]));
  }
  return rows;
}

// Reads CSV with quoted fields and CRLF line ends. There is always one open row at the back: a
// comma closes a field, and a CRLF closes the field and the row and opens the next.
Rows csvRows(const std::string& csv) {
  Rows rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one quote and the index skips its partner: "a""b"
      // reads as a"b. A single quote ends the quoted part; commas and line breaks before it are
      // plain text.
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') field += csv[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      // A moved-from string has no defined content, so it is cleared before the next field is
      // collected.
      field.clear();
    } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The last CRLF has opened a row that nothing fills: "a,b\r\n" leaves {a,b} and {}. Dropping it
  // relies on the text ending in CRLF; an unfinished last row would be lost here.
  rows.pop_back();
  return rows;
}

struct Fixture : ::testing::Test {
  void SetUp() override {
    // A folder of its own: ctest runs the cases side by side.
    dir = fs::path(VENTRASK_SCRATCH_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    test::writeFixture(dir, test::kStatsFixture);
  }
  fs::path dir;
};

// Compares the two forms of each table under the same filter. The queries cover no filter, one
// filter, two together, and a comparison whose slash is percent-encoded.
TEST_F(Fixture, EveryTableAsHtmlHoldsItsCsv) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  for (const char* query : {"", "country=Hungary", "species=durum", "country=Italy&species=bread",
                                   "locus=Glu-A1&code=a%2Fb&min=1"}) {
    const std::string page = get(service, std::string("/stats?") + query).body;
    for (const std::string& id : statsTableIds()) {
      const Answer csv = get(service, "/stats/" + id + ".csv?" + std::string(query));
      ASSERT_EQ(csv.status, 200) << id;
      EXPECT_EQ(csv.contentType, "text/csv; charset=utf-8");
      const Rows fromHtml = htmlTable(page, id);
      const Rows fromCsv = csvRows(csv.body);
      // A table without rows shows one "no lines" row the CSV does not have.
      const bool emptyTable = fromCsv.size() == 1;
      // A CSV with only its header has size 1; then the HTML's last row, the notice, is left out
      // of the comparison. Otherwise all rows must match, header included.
      EXPECT_EQ(Rows(fromHtml.begin(), fromHtml.end() - (emptyTable ? 1 : 0)), fromCsv)
          << id << " ?" << query;
    }
  }
}

TEST_F(Fixture, TheTablesSayWhatTheHandCountSays) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  // Percentages are of all 9 lines: b stands in L1, L6 and L7, so 3/9 is 33.3. Alternatives such
  // as b/c form a row of their own and add nothing to b or c.
  EXPECT_EQ(get(service, "/stats/alleles-glu-b3.csv").body,
            "allele,kind,lines,percent\r\nb,code,3,33.3\r\nj,code,2,22.2\r\n"
            "b/c,alternatives,1,11.1\r\ng/j,alternatives,1,11.1\r\n"
            "(empty),empty field,1,11.1\r\n-,locus absent,1,11.1\r\n");
  // L1 to L4: L4 is the durum line, L2 and L4 carry j, L3 has it only as an alternative, and L1
  // has b.
  EXPECT_EQ(get(service, "/stats/countries.csv?country=Hungary").body,
            "country,lines,durum,1B/1R present,1B/1R possible,1B/1R absent,1B/1R not given\r\n"
            "Hungary,4,1,2,1,1,0\r\n");
  // L3 scores 1+3+4 = 8; L1, L2, L6 and L9 score 10. The other four lines have no score and are
  // missing from this table.
  EXPECT_EQ(get(service, "/stats/payne-scores.csv").body,
            "Payne score,lines,bread wheat,durum wheat\r\n8,1,1,0\r\n10,4,4,0\r\n");
  // With no locus or code given, the comparison is for Glu-D1 d. L4 has "-" there, which makes
  // Hungary 3 of 4; L9, without an origin, has no row.
  EXPECT_EQ(get(service, "/stats/compare.csv?min=2").body,
            "country,lines,with Glu-D1 d,percent\r\nHungary,4,3,75.0\r\nItaly,4,4,100.0\r\n");
  // The species filter leaves only L4, whose Glu-D1 is "-". Reasons with no lines are still listed
  // with 0, and a label holding a comma is quoted.
  EXPECT_EQ(get(service, "/stats/payne-missing.csv?species=durum").body,
            "Payne score,lines\r\nvalid,0\r\n"
            "\"none: a Glu-A1, Glu-B1 or Glu-D1 field is empty\",0\r\n"
            "\"none: a Glu-A1, Glu-B1 or Glu-D1 locus is absent (-)\",1\r\n"
            "none: an allele code is not in the catalogue,0\r\n"
            "none: an allele has no Payne score in the catalogue,0\r\n");
}

// With the file untouched, a second call must give a result equal to the first; after the rewrite
// it must differ and count the new line.
TEST_F(Fixture, KeptPerSnapshotAndMadeAgainWhenTheFileChanges) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  const auto first = service.current();
  EXPECT_EQ(service.current(), first);
  // One more line, and a modification time surely different.
  test::writeFixture(dir, std::string(test::kStatsFixture) +
                              "L11,Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n");
  // Set after the write, which would otherwise stamp its own time over it. Both writes can fall
  // within one tick of a coarse file clock, and the change could then go unseen.
  fs::last_write_time(dir / "kincs.csv", fs::last_write_time(dir / "kincs.csv") + std::chrono::seconds(5));
  const auto second = service.current();
  EXPECT_NE(second, first);
  // The first species entry counts bread and durum together: 9 + 1 = 10.
  EXPECT_EQ(second->all.bySpecies[0].lines, test::kStatsFixtureLines + 1);
}

TEST_F(Fixture, AMalformedFilterIsAReadable400Page) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  struct Case {
    std::string query;
    std::string says;
  };
  for (const Case& c : {Case{"species=rye", "species is all, bread or durum"},
                        Case{"locus=Glu-X1", "unknown locus"}, Case{"min=0", "min is a number"},
                        Case{"min=12abc", "min is a number"}, Case{"code=", "no allele code"},
                        Case{"country=A&country=B", "country given twice"},
                        Case{"colour=red", "unknown parameter"}, Case{"country=%zz", ""}}) {
    const Answer page = get(service, "/stats?" + c.query);
    EXPECT_EQ(page.status, 400) << c.query;
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<h1>The filter cannot be read</h1>"), std::string::npos);
    EXPECT_NE(page.body.find(c.says), std::string::npos) << c.query;
    // The download refuses the same filter with the same status, so a bad filter cannot yield a
    // CSV that looks valid.
    EXPECT_EQ(get(service, "/stats/countries.csv?" + c.query).status, 400) << c.query;
  }
  // A text from the query is escaped, never markup.
  const Answer page = get(service, "/stats?species=%3Cscript%3E");
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  // The escaped form must be present too: the check above would also pass if the page left the
  // value out.
  EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(get(service, "/stats/nothing.csv").status, 0);  // not this service's address
  EXPECT_EQ(get(service, "/statistics").status, 0);
}

// An unknown country is a well-formed filter, so the answer is 200 with a notice, and the CSV
// keeps its header row.
TEST_F(Fixture, ACountryNoLineHasSaysSo) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  const Answer page = get(service, "/stats?country=Atlantis");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("No line matches this filter."), std::string::npos);
  EXPECT_EQ(get(service, "/stats/alleles-glu-a1.csv?country=Atlantis").body,
            "allele,kind,lines,percent\r\n");
}

TEST_F(Fixture, ThePageLinksItsCsvAndItsStyleSheetUnderTheBasePath) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  const Answer page = get(service, "/stats?country=Hungary&species=durum");
  // The link carries the page's own filter on to the download; its ampersand is escaped because it
  // stands in an attribute.
  EXPECT_NE(page.body.find("href=\"/ventrask/stats/countries.csv?country=Hungary&amp;species=durum\""),
            std::string::npos);
  EXPECT_NE(page.body.find("<link rel=\"stylesheet\" href=\"/ventrask/pages.css\">"), std::string::npos);
  EXPECT_NE(page.body.find("<html lang=\"en\">"), std::string::npos);
  bool policy = false;
  // One header must meet both conditions: default-src 'none' also governs scripts as long as no
  // script-src overrides it.
  for (const auto& [name, value] : page.headers)
    policy = policy || (name == "Content-Security-Policy" && value.find("script-src") == std::string::npos &&
                        value.find("default-src 'none'") != std::string::npos);
  EXPECT_TRUE(policy);
  EXPECT_EQ(get(service, "/pages.css").contentType, "text/css; charset=utf-8");
}

TEST_F(Fixture, TheQueryToolPrintsTheDownloadsCsv) {
  StatsService service(std::make_shared<LineSnapshotSource>(dir));
  struct Case {
    std::vector<std::string> args;
    std::string target;
  };
  // The cases mix "--option value" with "--option=value"; "--compare Glu-B3=j" stands for the two
  // URL parameters locus and code.
  for (const Case& c : {Case{{"--stats=alleles-glu-a1"}, "/stats/alleles-glu-a1.csv"},
                        Case{{"--stats=countries", "--country", "Hungary"},
                             "/stats/countries.csv?country=Hungary"},
                        Case{{"--stats=payne-scores", "--species=bread"}, "/stats/payne-scores.csv?species=bread"},
                        Case{{"--stats=compare", "--compare", "Glu-B3=j", "--min", "1"},
                             "/stats/compare.csv?locus=Glu-B3&code=j&min=1"}}) {
    std::vector<std::string> args = {"--dir", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto options = parseQueryOptions(args);
    // Checked with ASSERT because std::get below throws when the variant holds an error.
    ASSERT_TRUE(std::holds_alternative<QueryOptions>(options)) << c.target;
    std::ostringstream out, err;
    EXPECT_EQ(runStatsQuery(std::get<QueryOptions>(options), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), get(service, c.target).body) << c.target;
  }
  // Every table, each after its id and followed by an empty line.
  auto options = parseQueryOptions({"--dir", dir.string(), "--stats"});
  std::ostringstream out, err;
  ASSERT_EQ(runStatsQuery(std::get<QueryOptions>(options), out, err), 0);
  std::string expected;
  for (const std::string& id : statsTableIds())
    expected += id + "\r\n" + get(service, "/stats/" + id + ".csv").body + "\r\n";
  EXPECT_EQ(out.str(), expected);

  // These combinations are refused by the option parser itself: --stats with --name, --species
  // without --stats, and --stats given twice.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--stats", "--name", "L"}, {"--species", "durum"},
        {"--stats", "--stats"}}) {
    EXPECT_TRUE(std::holds_alternative<OptionError>(parseQueryOptions(bad))) << bad[0];
  }
  // These parse, and only the run finds the value wrong. It returns 2 and leaves standard output
  // empty, so a redirected file gets no partial table.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--stats=nothing"}, {"--stats", "--species=rye"},
        {"--stats", "--compare=Glu-B3"}, {"--stats", "--min=-3"}}) {
    std::vector<std::string> args = {"--dir", dir.string()};
    args.insert(args.end(), bad.begin(), bad.end());
    std::ostringstream o, e;
    EXPECT_EQ(runStatsQuery(std::get<QueryOptions>(parseQueryOptions(args)), o, e), 2) << bad.back();
    EXPECT_TRUE(o.str().empty());
  }
}

}  // namespace
}  // namespace ventrask
