// Writes the answers of every BrAPI call, on the sample data and on the API fixture, into a
// folder with a manifest, for validate_responses.py to check against the OpenAPI document.
// Usage: ventrask_api_responses SAMPLE_DIR SCRATCH_DIR OUT_DIR
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "api/brapi_mapping.h"
#include "api_fixture.h"

namespace fs = std::filesystem;
using namespace ventrask;

namespace {

// One request to send and the manifest's way to look it up: target is sent as it stands, query
// included, while templatePath is the call's path without /brapi/v2 and with parameter names in
// braces. The body is empty for GET calls.
struct Call {
  std::string method, target, body, templatePath;
};

// Builds the list in three parts: the fixed calls, then calls for chosen lines of the data behind
// s, then one call for each attribute. The ids in the later parts come from the snapshot and the
// attribute table, so they fit whichever folder s was opened on.
std::vector<Call> callsFor(const test::Services& s) {
  std::vector<Call> calls = {
      {"GET", "/brapi/v2/serverinfo", "", "/serverinfo"},
      {"GET", "/brapi/v2/commoncropnames", "", "/commoncropnames"},
      {"GET", "/brapi/v2/germplasm", "", "/germplasm"},
      {"GET", "/brapi/v2/germplasm?pageSize=3&page=1", "", "/germplasm"},
      {"GET", "/brapi/v2/germplasm?germplasmName=KRAKA", "", "/germplasm"},
      {"GET", "/brapi/v2/germplasm?species=turgidum&genus=Triticum", "", "/germplasm"},
      {"GET", "/brapi/v2/germplasm?germplasmName=NONE&pageSize=7", "", "/germplasm"},
      {"GET", "/brapi/v2/germplasm?pageSize=20000&page=5", "", "/germplasm"},
      {"GET", "/brapi/v2/germplasm?programDbId=1", "", "/germplasm"},
      {"POST", "/brapi/v2/search/germplasm",
       R"({"germplasmDbIds":["KRAKA","KRAKA~~2","DURUM_LINE","KR~2C_SEL","9999"],"species":["aestivum"],"pageSize":2})",
       "/search/germplasm"},
      {"POST", "/brapi/v2/search/germplasm", "{}", "/search/germplasm"},
      {"GET", "/brapi/v2/attributes", "", "/attributes"},
      {"GET", "/brapi/v2/attributes?attributeCategory=Quality%20score", "", "/attributes"},
      {"GET", "/brapi/v2/attributes/categories", "", "/attributes/categories"},
      {"GET", "/brapi/v2/attributevalues?pageSize=200", "", "/attributevalues"},
      {"GET", "/brapi/v2/attributevalues?attributeDbId=payne-score&pageSize=50&page=1", "",
       "/attributevalues"},
      {"POST", "/brapi/v2/search/attributes", R"({"dataTypes":["Numerical"]})",
       "/search/attributes"},
      {"POST", "/brapi/v2/search/attributevalues",
       R"({"attributeDbIds":["glu-a1","1b1r"],"germplasmDbIds":["KRAKA","DURUM_LINE","RYE_LINE","ALT_LINE"]})",
       "/search/attributevalues"},
      // Error answers.
      {"GET", "/brapi/v2/germplasm/99999", "", "/germplasm/{germplasmDbId}"},
      {"GET", "/brapi/v2/attributes/nothing", "", "/attributes/{attributeDbId}"},
      {"GET", "/brapi/v2/attributevalues/1.none", "", "/attributevalues/{attributeValueDbId}"},
      {"GET", "/brapi/v2/germplasm?page=-1", "", "/germplasm"},
      {"GET", "/brapi/v2/attributevalues?pageSize=0", "", "/attributevalues"},
      {"POST", "/brapi/v2/search/germplasm", "{not json", "/search/germplasm"},
      {"PUT", "/brapi/v2/germplasm/1", "{}", "/germplasm/{germplasmDbId}"},
      {"POST", "/brapi/v2/germplasm", "[]", "/germplasm"},
      {"GET", "/brapi/v2/locations", "", "/germplasm/{germplasmDbId}"},
      {"GET", "/brapi/v2/germplasm/NOTHING/mcpd", "", "/germplasm/{germplasmDbId}/mcpd"},
      {"GET", "/brapi/v2/search/germplasm/0123456789abcdef", "",
       "/search/germplasm/{searchResultsDbId}"},
  };
  // The cache is a temporary that ends with this statement, so the snapshot has to keep its lines
  // alive by itself through the loop below.
  const auto snapshot = BrapiLinesCache(s.source, "http://127.0.0.1:8080/ventrask/").current();
  for (int position : snapshot->lines) {
    // Keeps the number of calls down on large data: positions 1 to 12 stay, and after them just
    // the multiples of 1000. Position 13 is skipped, 1000 and 2000 are kept.
    if (position > 12 && position % 1000 != 0) continue;
    const std::string id = brapi::germplasmId(*snapshot, position);
    calls.push_back({"GET", "/brapi/v2/germplasm/" + id, "", "/germplasm/{germplasmDbId}"});
    calls.push_back(
        {"GET", "/brapi/v2/germplasm/" + id + "/mcpd", "", "/germplasm/{germplasmDbId}/mcpd"});
    calls.push_back(
        {"GET", "/brapi/v2/attributevalues?germplasmDbId=" + id, "", "/attributevalues"});
    for (int a = 0; a < brapi::kAttributeCount; ++a) {
      // Positions count from 1 and the masks from 0; bit a stands for attribute a. For position 3
      // and attribute 2 this tests valueMask[2] & 4. An attribute whose bit is clear gets no call,
      // as the line has no value to ask for.
      if (snapshot->valueMask[position - 1] & (1u << a)) {
        calls.push_back({"GET", "/brapi/v2/attributevalues/" + brapi::attributeValueId(*snapshot, a, position),
                         "", "/attributevalues/{attributeValueDbId}"});
      }
    }
  }
  for (const auto& a : brapi::kAttributes) {
    calls.push_back(
        {"GET", "/brapi/v2/attributes/" + std::string(a.id), "", "/attributes/{attributeDbId}"});
  }
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  // Four arguments are the program's name and the three folders. Wrong usage ends with 2, an
  // answer that is not JSON with 1.
  if (argc != 4) {
    std::cerr << "usage: ventrask_api_responses SAMPLE_DIR SCRATCH_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path sample = argv[1], scratch = argv[2], out = argv[3];
  // Whatever OUT_DIR held is deleted, so responses of an earlier run can't lie beside the new
  // manifest. Never point it at a folder with anything worth keeping.
  fs::remove_all(out);
  fs::create_directories(out);
  fs::create_directories(scratch);
  test::writeBytes(scratch / "kincs.csv", test::kApiFixture);
  std::ofstream manifest(out / "manifest.tsv");
  int written = 0;
  // The label goes into the file names, which keeps the two runs apart in one folder: n starts
  // again for each, giving sample-1.json and fixture-1.json.
  for (const auto& [label, dir] : {std::pair{"sample", sample}, std::pair{"fixture", scratch}}) {
    const test::Services services(dir);
    int n = 0;
    std::vector<Call> calls = callsFor(services);
    // The list grows inside the loop, so it is walked by index and its size is read again each
    // round; iterators would not survive the push_back below.
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // A copy, because the push_back below may move the vector's elements while c is still needed
      // for the manifest row.
      const Call c = calls[i];
      const http::Response r = services.call(c.method, c.target, c.body);
      // A search's first page names the search: read it again, as clients do.
      if (c.method == "POST" && r.status == 200) {
        // Cuts the prefix off the target, so /brapi/v2/search/germplasm leaves germplasm. This
        // holds just for search targets: a POST to another path that answered 200 would give a
        // wrong template here.
        const std::string entity = c.target.substr(std::string("/brapi/v2/search/").size());
        const std::string id = nlohmann::json::parse(*r.body)["result"]["searchResultsDbId"];
        // The added call is a GET, so it adds nothing further and the loop comes to its end.
        calls.push_back({"GET", c.target + "/" + id + "?pageSize=2", "",
                         "/search/" + entity + "/{searchResultsDbId}"});
      }
      // Error statuses such as 404 pass, since their bodies are to be checked too; what stops the
      // program is status 0 or another content type. The files written up to then stay in the
      // folder.
      if (r.status == 0 || r.contentType != "application/json") {
        std::cerr << c.method << " " << c.target << ": no JSON answer (" << r.status << ")\n";
        return 1;
      }
      const std::string name = std::string(label) + "-" + std::to_string(++n) + ".json";
      std::ofstream(out / name, std::ios::binary) << *r.body;
      // The columns are file name, template path, method, status and target, split by tabs. A
      // reader of the manifest depends on this order.
      manifest << name << '\t' << c.templatePath << '\t' << c.method << '\t' << r.status << '\t'
               << c.target << '\n';
      ++written;
    }
  }
  std::cout << written << " responses written to " << out.string() << "\n";
  return 0;
}
