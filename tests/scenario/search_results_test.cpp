// The allele search and its result list: the matching lines in file order, the count line, the
// list settings of the search, and the fresh selection screen after any way out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/line_database.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// The key ends the start prompt and the click on row 20 opens the allele search. searchScript()
// starts from here.
constexpr std::string_view kOpenSearch = "key Space\nclick 50 20\n";

// The second argument must hold six values joined by commas, in the order A1, B1, D1, A3, B3, D3.
// One left out would shift the zeros into an allele field. Lines end in CR LF.
std::string record(std::string_view name, std::string_view alleles) {
  return std::string(name) + ",Hungary," + std::string(alleles) + ",0,0,0,0,0,0,0,0,0,0\r\n";
}

// Each line departs from Alpha in a way some case needs: Beta has another D1, Gamma an empty B3,
// Delta a capital letter, Epsilon a "/" field, Zeta dashes and Eta a B1 that begins with "a". The
// order matters, since the hits are compared in file order.
const std::string kFixture = record("Alpha", "a,b,d,c,b,a") + record("Beta", "a,b,a,c,b,a") +
                             record("Gamma", "a,b,d,c,,a") + record("Delta", "A,b,d,c,b,a") +
                             record("Epsilon", "b,b/c,d,c,b,a") + record("Zeta", "a,b,-,c,b,-") +
                             record("Eta", "a,al,d,c,b,a");

// Entries: (bullet row, typed name) pairs, then "Start searching".
std::string searchScript(std::vector<std::pair<int, std::string>> names) {
  std::string s(kOpenSearch);
  for (const auto& [row, name] : names) {
    s += "click 137 " + std::to_string(row) + "\n";
    // With an empty name the bullet is clicked and Enter pressed at once, which leaves that locus
    // without a condition.
    if (!name.empty()) s += "type " + name + "\n";
    s += "key Enter\n";
  }
  // The list is the first dump of the script. Callers add further steps after it, and their dumps
  // follow from index 1.
  return s + "click 137 44\ndump list\n";
}

// The names on the list, in drawing order, without their padding.
std::vector<std::string> listedNames(const Dump& d) {
  std::vector<std::string> names;
  const DumpPanel* panel = d.panelAt(10, 100);
  // No list panel gives the same empty result as a list without hits. Tests that expect no names
  // therefore also check the count line.
  if (panel == nullptr) return names;
  for (const DumpText& t : panel->texts) {
    // Names are told from the panel's other texts by face and size alone, so a change of the list
    // font must be made here too.
    if (t.face != "arial" || t.pt != 10) continue;
    std::string name = t.text;
    // For a text of blanks alone the search returns npos, and adding 1 makes that 0, so the whole
    // text is erased and an empty name is kept.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

TEST(AlleleSearchResults, ListsTheLinesThatCarryEveryNamedAllele) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> names;
    Names hits;
  };
  // Gamma is in none of the expected lists, not even the one without names, because its B3 is
  // empty. In the "/" case A1 "b" fits Epsilon alone, whose B1 is "b/c" and not "b", so nothing is
  // left. "a" at A1 does not find Delta, as capitals count.
  const Case cases[] = {
      {"Glu-A1 a", {{13, "a"}}, {"Alpha", "Beta", "Zeta", "Eta"}},
      {"Glu-A1 a and Glu-D1 d", {{13, "a"}, {21, "d"}}, {"Alpha", "Eta"}},
      {"capital A", {{13, "A"}}, {"Delta"}},
      {"one code of a '/' field", {{17, "b"}, {13, "b"}}, {}},
      {"the whole '/' field", {{17, "b/c"}}, {"Epsilon"}},
      {"'-' at Glu-D1", {{21, "-"}}, {"Zeta"}},
      {"no names", {}, {"Alpha", "Beta", "Delta", "Epsilon", "Zeta", "Eta"}},
      {"a name no line carries", {{30, "zz"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("kincs.csv", kFixture);
    ScenarioResult result = runScenario(dir.path(), searchScript(c.names));
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    EXPECT_EQ(listedNames(d), c.hits);
    // The text is plain ASCII, so its size in bytes is also the number of cells to read.
    const std::string count = ' ' + std::to_string(c.hits.size()) + "  lines";
    EXPECT_EQ(d.consoleText(1, 152, static_cast<int>(count.size())), count);
    // A search without hits still has one page, so this line is the same for every case.
    EXPECT_EQ(d.consoleText(2, 150, 14), "Page  1  of  1");
  }
}

TEST(AlleleSearchResults, ListSettingsOfTheSearch) {
  TempDir dir;
  dir.write("kincs.csv", kFixture);
  // "a" at A1 matches records 1, 2, 6 and 7. The counter checked below shows the record number 7,
  // not the 4 hits.
  ScenarioResult result = runScenario(dir.path(), searchScript({{13, "a"}}));
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const Dump& d = result.dumps[0];
  const DumpPanel* panel = d.panelAt(10, 100);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->w, 1160);
  EXPECT_EQ(panel->h, 650);
  EXPECT_EQ(panel->slots, "2");
  EXPECT_EQ(d.consoleText(34, 154, 13), " search list ");
  // The progress counter on row 3 stops at the page's last line, record 7.
  EXPECT_EQ(d.consoleText(3, 1, 4), " 7  ");
  EXPECT_EQ(d.consoleText(1, 1, 4), "    ");
  // The result panel covers the selection panel, which stays open beneath it.
  ASSERT_EQ(d.panels.size(), 2u);
  // Index 0 is the selection panel, opened first, and the list lies above it in the order.
  EXPECT_EQ(d.panels[0].x, 300);
}

TEST(AlleleSearchResults, EightySevenHitsGiveAnEmptySecondPage) {
  TempDir dir;
  std::string csv;
  // A page holds 87 names, so this fills the first one exactly. The expected page counts fit hits
  // / 87 + 1 in whole numbers: 0 and 6 hits give 1 page, while 87 gives 2, the second of them
  // empty.
  for (int i = 1; i <= 87; ++i) csv += record('L' + std::to_string(i), "a,b,d,c,b,a");
  dir.write("kincs.csv", csv);
  ScenarioResult result = runScenario(dir.path(), searchScript({}) + "click 160 22\ndump second\n");
  ASSERT_EQ(result.dumps.size(), 2u) << result.error;
  EXPECT_EQ(listedNames(result.dumps[0]).size(), 87u);
  EXPECT_EQ(result.dumps[0].consoleText(1, 152, 10), " 87  lines");
  EXPECT_EQ(result.dumps[0].consoleText(2, 150, 14), "Page  1  of  2");
  EXPECT_EQ(result.dumps[1].consoleText(2, 150, 14), "Page  2  of  2");
  EXPECT_TRUE(listedNames(result.dumps[1]).empty());
}

// Every way out of a result list lands on a fresh selection screen: back to the list, a click
// beside the bullets, next on the last page, back on the first.
TEST(AlleleSearchResults, EveryWayOutGivesAFreshSelectionScreen) {
  TempDir dir;
  std::string csv;
  // 100 hits make two pages, which two of the ways out need: one click on row 22 turns to page 2,
  // and the next click leaves from there.
  for (int i = 1; i <= 100; ++i) csv += record('L' + std::to_string(i), "a,b,d,c,b,a");
  dir.write("kincs.csv", csv);
  for (std::string_view leave : {"click 160 31", "click 160 40", "click 160 13",
                                 "click 160 22\nclick 160 22", "click 160 22\nclick 160 5"}) {
    SCOPED_TRACE(leave);
    ScenarioResult result =
        runScenario(dir.path(), searchScript({{13, "a"}}) + std::string(leave) + "\ndump fresh\n");
    ASSERT_EQ(result.dumps.size(), 2u) << result.error;
    const Dump& d = result.dumps[1];
    EXPECT_EQ(d.panelAt(10, 100), nullptr);
    // One panel means that the list was closed and the selection panel was not opened a second
    // time on top of the old one.
    ASSERT_EQ(d.panels.size(), 1u);
    EXPECT_EQ(d.panels[0].x, 300);
    // The search was made with "a" at A1, so the blanks here show that the name was dropped on the
    // way out.
    EXPECT_EQ(d.consoleText(16, 15, 12), "GLU-A1:     ");
    EXPECT_EQ(d.consoleText(1, 152, 10), std::string(10, ' '));
  }
}

// No kincs.csv is written to the directory. The search must end in an ordinary empty list with its
// count and page lines, and a click must lead back to the selection screen.
TEST(AlleleSearchResults, MissingFileFindsNothing) {
  TempDir dir;
  ScenarioResult result = runScenario(dir.path(), searchScript({}) + "click 199 60\ndump fresh\n");
  ASSERT_EQ(result.dumps.size(), 2u) << result.error;
  EXPECT_TRUE(listedNames(result.dumps[0]).empty());
  EXPECT_EQ(result.dumps[0].consoleText(1, 152, 9), " 0  lines");
  EXPECT_EQ(result.dumps[0].consoleText(2, 150, 14), "Page  1  of  1");
  EXPECT_NE(result.dumps[1].panelAt(300, 100), nullptr);
  EXPECT_EQ(result.dumps[1].panelAt(10, 100), nullptr);
}

// On the sample data a search with no names lists every complete line, in file order.
TEST(AlleleSearchResults, SampleDataNoNamesListsEveryCompleteLine) {
  // Reads the same file directly, so the expected names do not pass through the search under test.
  LineDatabase db(sampleDir() / "kincs.csv");
  LineRecord r;
  std::vector<std::string> complete;
  db.open();
  for (int i = 1; i <= kRecordCount; ++i) {
    // The same record is filled again in each round, so the name is put into the vector as a
    // string of its own.
    db.next(r);
    bool filled = true;
    // The loci are numbered from 1 to 6. One empty field is enough to leave the line out, as with
    // Gamma in the fixture.
    for (int k = 1; k <= 6; ++k) filled = filled && !r.alleles[k].empty();
    if (filled) complete.emplace_back(r.name);
  }
  db.close();
  // More than 87 complete lines are needed, or the first page would not be full and the loop below
  // would run past the end of the vector.
  ASSERT_GT(complete.size(), 87u);

  ScenarioResult result = runScenario(sampleDir(), searchScript({}));
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const Dump& d = result.dumps[0];
  const std::string count = ' ' + std::to_string(complete.size()) + "  lines";
  EXPECT_EQ(d.consoleText(1, 152, static_cast<int>(count.size())), count);
  std::vector<std::string> shown = listedNames(d);
  ASSERT_EQ(shown.size(), 87u);
  for (int j = 0; j < 87; ++j) {
    // A name of more than 20 characters is shown as its first 20 and three dots, while one of
    // exactly 20 stays whole.
    std::string expected =
        complete[j].size() > 20 ? complete[j].substr(0, 20) + "..." : complete[j];
    // listedNames() strips trailing blanks from what is shown, so the expected name must lose its
    // own as well.
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown[j], expected) << j;
  }
}

}  // namespace
}  // namespace ventrask::test
