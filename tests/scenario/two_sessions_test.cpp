// Two sessions of the core in two threads of one process, as the server runs them: each has
// its own fonts, display, input and App (one replay run each) and must show exactly what it
// shows when it runs alone. The core keeps no global mutable state, so nothing one session
// does can reach the other.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// A name search with its hit list and a record; the country list with one country's lines.
constexpr const char* kLookup =
    "key Space\nclick 50 16\ntype AB\nkey Enter\ndump\nclick 20 20\ndump\nclick 150 13\ndump\n";
constexpr const char* kCountries =
    "key Space\nclick 50 32\ndump\nclick 10 15\ndump\nclick 160 22\ndump\nkey a\ndump\n";

void expectSameDumps(const ScenarioResult& alone, const ScenarioResult& together,
                     const char* what) {
  ASSERT_EQ(together.exitCode, alone.exitCode) << what << together.error;
  ASSERT_EQ(together.dumps.size(), alone.dumps.size()) << what;
  for (std::size_t i = 0; i < alone.dumps.size(); ++i) {
    const Dump& a = alone.dumps[i];
    const Dump& b = together.dumps[i];
    EXPECT_EQ(b.console, a.console) << what << " dump " << i;
    EXPECT_EQ(b.fgRows, a.fgRows) << what << " dump " << i;
    EXPECT_EQ(b.bgRows, a.bgRows) << what << " dump " << i;
    EXPECT_EQ(b.mouseOn, a.mouseOn) << what << " dump " << i;
    EXPECT_EQ(b.clickRow, a.clickRow) << what << " dump " << i;
    EXPECT_EQ(b.target, a.target) << what << " dump " << i;
    ASSERT_EQ(b.panels.size(), a.panels.size()) << what << " dump " << i;
    for (std::size_t p = 0; p < a.panels.size(); ++p) {
      EXPECT_EQ(b.panels[p].handle, a.panels[p].handle) << what << " dump " << i;
      EXPECT_EQ(b.panels[p].slots, a.panels[p].slots) << what << " dump " << i;
      EXPECT_EQ(b.panels[p].ops, a.panels[p].ops) << what << " dump " << i;
    }
  }
}

TEST(TwoSessions, RunSideBySideAsEachRunsAlone) {
  const ScenarioResult lookupAlone = runScenario(sampleDir(), kLookup);
  const ScenarioResult countriesAlone = runScenario(sampleDir(), kCountries);
  ASSERT_EQ(lookupAlone.exitCode, 0) << lookupAlone.error;
  ASSERT_EQ(countriesAlone.exitCode, 0) << countriesAlone.error;
  ASSERT_EQ(lookupAlone.dumps.size(), 3u);
  // The runs went somewhere: a hit list, then the main menu; a list of a country's lines.
  EXPECT_NE(lookupAlone.dumps[0].panelWithText("lines found"), nullptr);
  EXPECT_NE(lookupAlone.dumps[0].console, countriesAlone.dumps[1].console);

  for (int round = 0; round < 3; ++round) {
    ScenarioResult lookup, countries;
    std::latch start(2);
    std::thread first([&] {
      start.arrive_and_wait();
      lookup = runScenario(sampleDir(), kLookup);
    });
    std::thread second([&] {
      start.arrive_and_wait();
      countries = runScenario(sampleDir(), kCountries);
    });
    first.join();
    second.join();
    expectSameDumps(lookupAlone, lookup, "lookup");
    expectSameDumps(countriesAlone, countries, "country list");
  }
}

}  // namespace
}  // namespace ventrask::test
