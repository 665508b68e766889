// The attribute values of the web API against what the record view shows for the same line:
// each line of the fixture is looked up through the real program (scripted front end), and
// its allele fields, subunits, 1B/1R and T.Durum marks, Payne score, RMAX and EXT as drawn
// are compared with the values the BrAPI calls answer.
#include <gtest/gtest.h>

#include <string>

#include "api_fixture.h"
#include "data/locus.h"
#include "data/numeric_value.h"
#include "scenario/harness.h"
#include "scenario/lookup_fixture.h"

namespace ventrask::test {
namespace {

using nlohmann::json;

constexpr int kHmwX = 170, kLmwX = 670, kSubunitX = 230;
constexpr int kLocusY[] = {0, 85, 105, 125, 85, 105, 125};
constexpr const char* kLocusIds[] = {"",       "glu-a1", "glu-b1", "glu-d1",
                                     "glu-a3", "glu-b3", "glu-d3"};

std::string trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The value text of a line's attribute, "" when the line has none.
std::string apiValue(const Services& s, int position, const std::string& attribute) {
  const http::Response r =
      s.get("/brapi/v2/attributevalues/" + fixtureId(position) + "." + attribute);
  if (r.status != 200) return "";
  return json::parse(*r.body)["result"]["value"].get<std::string>();
}

std::string apiSubunits(const Services& s, int position, int locus) {
  const http::Response r =
      s.get("/brapi/v2/attributevalues/" + fixtureId(position) + "." + kLocusIds[locus]);
  if (r.status != 200) return "";
  const json info = json::parse(*r.body)["result"]["additionalInfo"];
  return info.contains("subunits") ? info["subunits"].get<std::string>() : "";
}

// The number drawn after a label in the scores panel, "" when none.
std::string numberAfter(const DumpPanel& p, std::string_view label) {
  for (std::size_t i = 0; i + 1 < p.texts.size(); ++i)
    if (p.texts[i].text == label) return trimmed(p.texts[i + 1].text);
  return "";
}

void expectSameNumber(const std::string& shown, const std::string& api, const char* what) {
  if (shown.empty() || api.empty()) {
    EXPECT_EQ(shown.empty(), api.empty())
        << what << ": shown '" << shown << "', api '" << api << "'";
    return;
  }
  EXPECT_FLOAT_EQ(static_cast<float>(numericValue(shown)), static_cast<float>(numericValue(api)))
      << what << ": shown '" << shown << "', api '" << api << "'";
}

TEST(ApiAgreesWithTheRecordView, ForEachFixtureLine) {
  TempDir dir;
  dir.write("kincs.csv", kApiFixture);
  const Services services(dir.path());
  // The lines with a name of their own (a repeated name opens the hit list instead).
  const struct {
    int position;
    const char* typed;
  } lines[] = {{4, "DURUM LINE"}, {5, "RYE LINE"}, {6, "ALT LINE"},
               {8, "KR, SEL"},    {9, "D LINE"},   {10, "NO ORIGIN"}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.typed);
    const ScenarioResult r =
        runScenario(dir.path(), std::string(kOpenLookup) + "type " + line.typed +
                                    "\nkey Enter\ndump a\nclick 150 20\ndump b\n");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ASSERT_EQ(r.dumps.size(), 2u);
    const DumpPanel* record = recordPanel(r.dumps[0]);
    ASSERT_NE(record, nullptr);
    for (int locus = 1; locus <= kLocusCount; ++locus) {
      const DumpText* shown = lastTextAt(*record, locus <= kGluD1 ? kHmwX : kLmwX, kLocusY[locus]);
      EXPECT_EQ(shown ? shown->text : "", apiValue(services, line.position, kLocusIds[locus]))
          << locusName(locus);
    }
    for (int locus = kGluA1; locus <= kGluD1; ++locus) {
      const DumpText* shown = lastTextAt(*record, kSubunitX, kLocusY[locus]);
      EXPECT_EQ(shown ? shown->text : "", apiSubunits(services, line.position, locus))
          << locusName(locus) << " subunits";
    }
    const DumpText* rye = lastTextAt(*record, 710, 105);
    EXPECT_EQ(rye != nullptr && rye->text == "1B/1R",
              apiValue(services, line.position, "1b1r") == "present");
    const DumpText* durum = lastTextAt(*record, 690, 8);
    const json germplasm =
        services.getJson("/brapi/v2/germplasm/" + fixtureId(line.position))["result"];
    EXPECT_EQ(durum != nullptr && durum->text == "T.Durum", germplasm["species"] == "turgidum");

    const DumpPanel* scores = r.dumps[1].panelWithCaption("Quality scores");
    ASSERT_NE(scores, nullptr);
    const DumpText* payne = lastTextAt(*scores, 90, 25);
    ASSERT_NE(payne, nullptr);
    const std::string shownPayne = payne->text == "insufficient data" ? "" : trimmed(payne->text);
    expectSameNumber(shownPayne, apiValue(services, line.position, "payne-score"), "Payne score");
    expectSameNumber(numberAfter(*scores, "RMAX      = "),
                     apiValue(services, line.position, "rmax"), "RMAX");
    expectSameNumber(numberAfter(*scores, "EXT          = "),
                     apiValue(services, line.position, "ext"), "EXT");
  }
}

}  // namespace
}  // namespace ventrask::test
