// The line pages, the /lines list and the spreadsheet downloads in-process, through the
// data services' one door: a fixture line's page against the record view's own results,
// paging and filters, the 400 pages, and the Excel-safe CSV against the plain one and the
// query tool's.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "api/brapi_mapping.h"
#include "api/data_services.h"
#include "domain/citation_text.h"
#include "export/excel_csv.h"
#include "line_query.h"
#include "pages_fixture.h"

namespace ventrask {
namespace {

namespace fs = std::filesystem;

struct Answer {
  int status = 0;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The fixture with lines whose texts a spreadsheet would run: a name beginning with "=",
// one with "@" and an origin "+1".
const std::string kFixture = std::string(test::kStatsFixture) +
                             "=1+2,Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"
                             "@SUM(A1),+1,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n";

struct Pages : ::testing::Test {
  void SetUp() override {
    dir = fs::path(VENTRASK_SCRATCH_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    test::writeFixture(dir, kFixture);
    source = std::make_shared<const LineSnapshotSource>(dir);
    services = std::make_unique<DataServices>(source, ApiSettings{"http://127.0.0.1:8080/ventrask/"});
  }
  // The germplasmDbId of the record at that position.
  std::string idAt(int position) const {
    return BrapiLinesCache(source, "http://127.0.0.1:8080/ventrask/").current()->ids[position - 1];
  }
  Answer get(const std::string& target) const {
    http::Request request;
    request.method = "GET";
    const std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    request.origin = "http://127.0.0.1:8080";
    request.basePath = "/ventrask";
    auto answer = services->handle(request);
    if (!answer) return Answer{};
    return Answer{answer->status, answer->contentType, answer->headers, *answer->body};
  }
  std::string csvOf(const std::vector<std::string>& filters, bool excel = false) const {
    std::vector<std::string> args = {"--dir", dir.string()};
    args.insert(args.end(), filters.begin(), filters.end());
    if (excel) args.push_back("--excel");
    std::ostringstream out, err;
    EXPECT_EQ(runQuery(std::get<QueryOptions>(parseQueryOptions(args)), out, err), 0) << err.str();
    return out.str();
  }

  fs::path dir;
  std::shared_ptr<const LineSnapshotSource> source;
  std::unique_ptr<DataServices> services;
};

bool has(const std::string& page, const std::string& text) {
  return page.find(text) != std::string::npos;
}

TEST_F(Pages, ALinePageSaysWhatTheRecordViewComputes) {
  // L2: Glu-A1 a/b, Glu-B3 j, a Payne score from an alternative.
  const int position = 2;
  const std::string id = idAt(position);
  const Answer page = get("/lines/" + id);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  const auto snapshot = source->current();
  const PayneResult& payne = snapshot->payne[position - 1];
  ASSERT_TRUE(payne.valid());
  EXPECT_TRUE(has(page.body, "<h1>L2</h1>"));
  EXPECT_TRUE(has(page.body, "Hungary (<abbr title=\"ISO 3166-1 alpha-3\">HUN</abbr>)"));
  EXPECT_TRUE(has(page.body, "Triticum aestivum (bread wheat)"));
  EXPECT_TRUE(has(page.body, "<dt>1B/1R</dt><dd>present (Glu-B3 j)</dd>"));
  // The subunit texts and the score as the record view's calculation gives them.
  for (int locus = kGluA1; locus <= kGluD1; ++locus)
    EXPECT_TRUE(has(page.body, "<td>" + payne.subunits[locus] + "</td>")) << locus;
  EXPECT_EQ(payne.subunits[kGluA1], "1/2*");
  EXPECT_TRUE(has(page.body, "<tr><th scope=\"row\">Payne score</th><td>10</td></tr>"));
  // Each alternative of Glu-A1 with its own score (a and b: 3).
  EXPECT_TRUE(has(page.body, "<tr><th scope=\"row\">Glu-A1</th><td>a</td><td>1</td><td>3</td></tr>"));
  EXPECT_TRUE(has(page.body, "<tr><th scope=\"row\">Glu-A1</th><td>b</td><td>2*</td><td>3</td></tr>"));
  EXPECT_TRUE(has(page.body, "<link rel=\"canonical\" href=\"http://127.0.0.1:8080/ventrask/brapi/v2/germplasm/" + id + "\">"));
  EXPECT_TRUE(has(page.body, "<html lang=\"en\">"));
  EXPECT_TRUE(has(page.body, "href=\"/ventrask/brapi/v2/germplasm/" + id + "\""));
  EXPECT_TRUE(has(page.body, "href=\"/ventrask/lines?country=Hungary\""));
  EXPECT_FALSE(has(page.body, "<script"));

  // L1 has source 77 with its full citation; RMAX 11.5, EXT 3.
  const Answer first = get("/lines/" + idAt(1));
  const std::string citation(fullCitation(source->refs(), 77));
  ASSERT_FALSE(citation.empty());
  EXPECT_TRUE(has(first.body, "<li>[77] " + citation)) << first.body;
  EXPECT_TRUE(has(first.body, "<th scope=\"row\">RMAX</th><td>11.5</td>"));
  EXPECT_TRUE(has(first.body, "<th scope=\"row\">EXT</th><td>3</td>"));

  // Durum (L4): the species, and the record view's "insufficient data".
  const Answer durum = get("/lines/" + idAt(4));
  EXPECT_TRUE(has(durum.body, "Triticum turgidum subsp. durum (durum wheat)"));
  EXPECT_TRUE(has(durum.body, "<th scope=\"row\">Payne score</th><td>insufficient data</td>"));
  // L3: Glu-B3 g/j is "possible", as the statistics and the API say.
  EXPECT_TRUE(has(get("/lines/" + idAt(3)).body, "<dd>possible"));
  // A name that is markup elsewhere is only text here.
  EXPECT_TRUE(has(get("/lines/" + idAt(12)).body, "<h1>@SUM(A1)</h1>"));
}

TEST_F(Pages, ALineRowAndTheIdsThatNameNoLine) {
  const std::string id = idAt(6);
  const Answer row = get("/lines/" + id + ".csv");
  EXPECT_EQ(row.status, 200);
  const std::string all = csvOf({"--country", "Italy"});
  // The header and exactly the line's row of the download.
  std::string header = all.substr(0, all.find("\r\n") + 2);
  EXPECT_EQ(row.body.substr(0, header.size()), header);
  EXPECT_NE(all.find(row.body.substr(header.size())), std::string::npos);
  for (const std::string& bad : {std::string("/lines/8"), std::string("/lines/0"), std::string("/lines/99999"),
                                 std::string("/lines/abc"), std::string("/lines/%zz"), std::string("/lines/1.csv.csv")}) {
    const Answer answer = get(bad);
    EXPECT_EQ(answer.status, 404) << bad;
    EXPECT_TRUE(has(answer.body, "<h1>No such line</h1>")) << bad;
  }
  EXPECT_EQ(get("/lines/1/more").status, 0);  // no page's address: the server's own 404
}

TEST_F(Pages, TheListFiltersAsTheDownloadAndPages) {
  // The name is upper-cased as the program's name search does: l1 finds L1 and L10.
  const Answer named = get("/lines?name=l1");
  EXPECT_TRUE(has(named.body, "2 lines match"));
  EXPECT_TRUE(has(named.body, ">L1</a>"));
  EXPECT_TRUE(has(named.body, ">L10</a>"));
  EXPECT_TRUE(has(named.body, "href=\"/ventrask/export/lines.xlsx?name=l1\""));
  // XLSX is offered first.
  EXPECT_LT(named.body.find("lines.xlsx"), named.body.find("lines.csv"));
  EXPECT_TRUE(has(get("/lines?name=nobody").body, "No line matches these filters."));
  const Answer alleles = get("/lines?allele=Glu-B3%3Dj&country=Hungary&name=");
  EXPECT_TRUE(has(alleles.body, "2 lines match"));  // L2 and the durum L4 ("-" is a given allele)
  // An empty field of the form is no filter.
  EXPECT_TRUE(has(get("/lines?name=&country=&allele=").body, "11 lines match"));

  for (const char* bad : {"allele=GluA1%3Da", "allele=Glu-A1", "colour=red", "page=0", "page=x", "name=a&name=b"}) {
    for (const char* path : {"/lines?", "/export/lines.csv?", "/export/lines.xlsx?"}) {
      const Answer answer = get(std::string(path) + bad);
      EXPECT_EQ(answer.status, 400) << path << bad;
      EXPECT_EQ(answer.contentType, "text/html; charset=utf-8") << path << bad;
      EXPECT_TRUE(has(answer.body, "<h1>The filter cannot be read</h1>")) << path << bad;
      if (std::string(path) == "/lines?") break;  // page is the list's alone
    }
  }
  EXPECT_TRUE(has(get("/lines?allele=GluA1%3Da").body, "unknown locus 'GluA1'"));
}

TEST_F(Pages, PagesOfAHundredOnTheSample) {
  DataServices sample(std::make_shared<const LineSnapshotSource>(fs::path(VENTRASK_SOURCE_DIR) / "data" / "sample"));
  http::Request request;
  request.method = "GET";
  request.path = "/lines";
  request.query = "country=Hungary&page=10";
  const std::string last = *sample.handle(request)->body;
  EXPECT_TRUE(has(last, "931 lines match; lines 901 to 931 on this page."));
  EXPECT_TRUE(has(last, "rel=\"prev\""));
  EXPECT_FALSE(has(last, "rel=\"next\""));
  request.query = "country=Hungary&page=11";
  EXPECT_TRUE(has(*sample.handle(request)->body, "There is no page 11; the last is 10."));
}

TEST_F(Pages, TheCsvForSpreadsheetsGuardsFormulasAndKeepsTheLoneDash) {
  struct Case {
    std::string csv, expected;
  };
  const std::string bom(kUtf8ByteOrderMark);
  for (const Case& c : {Case{"a,b\r\n", "a,b\r\n"},
                        Case{"=1+2,+1,-x,@SUM(A1),-\r\n", "'=1+2,'+1,'-x,'@SUM(A1),-\r\n"},
                        Case{"\"=a,b\",\"x\"\"y\"\r\n", "\"'=a,b\",\"x\"\"y\"\r\n"},
                        Case{"\"\"\"=q\",\"-\"\r\n", "\"\"\"=q\",\"-\"\r\n"},  // begins with a quote
                        Case{",,\r\n=x,,\r\n", ",,\r\n'=x,,\r\n"},
                        Case{"\t1,\"\r\n\"\r\n", "'\t1,\"'\r\n\"\r\n"},
                        Case{"a/b,1/26,2+12\r\n", "a/b,1/26,2+12\r\n"}}) {
    EXPECT_EQ(excelSafeCsv(c.csv), bom + c.expected) << c.csv;
  }
  const std::string plain = get("/export/lines.csv").body;
  const Answer excel = get("/export/lines.csv?excel=1");
  EXPECT_EQ(excel.status, 200);
  EXPECT_EQ(excel.body, excelSafeCsv(plain));
  EXPECT_TRUE(has(excel.body, "\r\n11,'=1+2,Hungary,"));
  EXPECT_TRUE(has(excel.body, "\r\n12,'@SUM(A1),'+1,"));
  EXPECT_TRUE(has(excel.body, ",-,a,j,-,"));  // L4's absent loci stay "-"
  // The plain CSV stays as programs read it, and as the query tool prints it.
  EXPECT_EQ(plain, csvOf({}));
  EXPECT_EQ(excel.body, csvOf({}, true));
  EXPECT_EQ(get("/export/lines.csv?excel=1&country=Hungary").body, csvOf({"--country", "Hungary"}, true));
  EXPECT_EQ(get("/export/lines.csv?excel=0").body, plain);
}

TEST_F(Pages, TheWorkbookOfEveryLineIsKeptPerSnapshot) {
  const Answer first = get("/export/lines.xlsx");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.contentType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(first.body.substr(0, 2), "PK");  // a zip file
  http::Request request;
  request.method = "GET";
  request.path = "/export/lines.xlsx";
  const auto a = services->handle(request);
  const auto b = services->handle(request);
  EXPECT_EQ(a->body, b->body);  // the same kept bytes
  request.query = "country=Italy";
  EXPECT_NE(services->handle(request)->body->size(), a->body->size());
}

}  // namespace
}  // namespace ventrask
