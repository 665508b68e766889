// The paged list of lines as the country list and the allele search show it: page count and
// layout, the name labels, the progress counter, the bullets and the rows that answer them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// Start prompt, then menu line 6 (country list), then the first country, Afghanistan.
constexpr std::string_view kOpenAfghanistan = "key Space\nclick 50 32\nclick 10 15\n";

std::string record(std::string_view name, std::string_view origin,
                   std::string_view alleles = "a,b,d,c,b,a") {
  return std::string(name) + "," + std::string(origin) + "," + std::string(alleles) +
         ",0,0,0,0,0,0,0,0,0,0\r\n";
}

std::string lineName(int i) {
  return "Line " + std::to_string(i);
}

// n lines of Afghanistan, each after a line of another country, so the hit i is record 2i.
std::string countryFile(int n) {
  std::string csv;
  for (int i = 1; i <= n; ++i) {
    csv += record("Other " + std::to_string(i), "Algeria");
    csv += record(lineName(i), "Afghanistan");
  }
  return csv;
}

const DumpPanel* linesPanel(const Dump& dump) {
  return dump.panelAt(10, 100);
}

// The name labels of a page (arial 10), in drawing order.
std::vector<DumpText> labels(const DumpPanel& panel) {
  std::vector<DumpText> out;
  for (const DumpText& t : panel.texts)
    if (t.face == "arial" && t.pt == 10) out.push_back(t);
  return out;
}

std::string label(std::string_view name) {
  std::string l(name);
  l.append(16, ' ');
  return l.substr(0, 25);
}

TEST(LineListView, PageLayoutByCount) {
  struct Case {
    int n;
    int pages;
    int labelsOnPage1;
    int lastX, lastY;  // the last label of page 1
    int progress;      // the last record read for page 1
  };
  for (const Case& c : {Case{29, 1, 29, 25, 580, 58}, Case{30, 1, 30, 425, 20, 60},
                        Case{87, 2, 87, 825, 580, 174}, Case{88, 2, 87, 825, 580, 174}}) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    TempDir dir;
    dir.write("kincs.csv", countryFile(c.n));
    ScenarioResult result = runScenario(dir.path(), std::string(kOpenAfghanistan) + "dump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    const DumpPanel* panel = linesPanel(d);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->w, 1160);
    EXPECT_EQ(panel->h, 600);
    EXPECT_EQ(panel->slots, "-");
    EXPECT_EQ(d.consoleText(2, 150, 14), "Page  1  of  " + std::to_string(c.pages));
    std::vector<DumpText> shown = labels(*panel);
    ASSERT_EQ(static_cast<int>(shown.size()), c.labelsOnPage1);
    EXPECT_EQ(shown.front().text, label(lineName(1)));
    EXPECT_EQ(shown.front().x, 25);
    EXPECT_EQ(shown.front().y, 20);
    EXPECT_EQ(shown.back().text, label(lineName(c.labelsOnPage1)));
    EXPECT_EQ(shown.back().x, c.lastX);
    EXPECT_EQ(shown.back().y, c.lastY);
    // The country variant counts on row 1 and shows no count line.
    const std::string counter = ' ' + std::to_string(c.progress) + ' ';
    EXPECT_EQ(d.consoleText(1, 1, static_cast<int>(counter.size()) + 1), counter + " ");
    EXPECT_EQ(d.consoleText(1, 150, 20), std::string(20, ' '));
  }
}

TEST(LineListView, ExtraPageOfAMultipleOf87IsEmptyAndOf88HoldsOneLine) {
  for (int n : {87, 88}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    TempDir dir;
    dir.write("kincs.csv", countryFile(n));
    ScenarioResult result =
        runScenario(dir.path(), std::string(kOpenAfghanistan) + "click 160 22\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    const DumpPanel* panel = linesPanel(d);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(d.consoleText(2, 150, 14), "Page  2  of  2");
    std::vector<DumpText> shown = labels(*panel);
    if (n == 87) {
      EXPECT_TRUE(shown.empty());
      // Nothing is read for the empty page.
      EXPECT_EQ(d.consoleText(1, 1, 6), std::string(6, ' '));
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, label(lineName(88)));
      EXPECT_EQ(shown[0].x, 25);
      EXPECT_EQ(shown[0].y, 20);
      EXPECT_EQ(d.consoleText(1, 1, 5), " 176 ");
    }
    // The headers stand on every page.
    EXPECT_NE(panel->text("Line"), nullptr);
  }
}

TEST(LineListView, HeadersAllelesAndLabelsOfALine) {
  TempDir dir;
  dir.write("kincs.csv", record("ABCDEFGHIJKLMNOPQRST", "Afghanistan", "b,al,d,c/e,-,j") +
                             record("ABCDEFGHIJKLMNOPQRSTU", "Afghanistan"));
  ScenarioResult result = runScenario(dir.path(), std::string(kOpenAfghanistan) + "dump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const DumpPanel* panel = linesPanel(result.dumps[0]);
  ASSERT_NE(panel, nullptr);

  // The three "Line" headers first, then the three allele headers.
  ASSERT_GE(panel->texts.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(panel->texts[i].text,
              i < 3 ? "Line" : "GluA1   GluB1  GluD1     GluA3   GluB3   GluD3");
    EXPECT_EQ(panel->texts[i].x, (i < 3 ? 30 : 165) + 400 * (i % 3));
  }
  for (int x : {30, 430, 830}) {
    bool found = false;
    for (const DumpText& t : panel->texts)
      if (t.text == "Line" && t.x == x && t.y == 1) {
        found = true;
        EXPECT_EQ(t.face, "calibri");
        EXPECT_EQ(t.pt, 10);
        EXPECT_EQ(t.style, 1);
      }
    EXPECT_TRUE(found) << x;
  }
  for (int x : {165, 565, 965}) {
    bool found = false;
    for (const DumpText& t : panel->texts)
      if (t.text == "GluA1   GluB1  GluD1     GluA3   GluB3   GluD3" && t.x == x && t.y == 1) {
        found = true;
        EXPECT_EQ(t.face, "calibri");
        EXPECT_EQ(t.pt, 8);
        EXPECT_EQ(t.style, 3);
      }
    EXPECT_TRUE(found) << x;
  }

  std::vector<DumpText> shown = labels(*panel);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "ABCDEFGHIJKLMNOPQRST     ");  // 20 characters: whole
  EXPECT_EQ(shown[1].text, "ABCDEFGHIJKLMNOPQRST...  ");  // 21: cut
  EXPECT_EQ(shown[0].style, 1);
  EXPECT_EQ(shown[0].fg, "000000");
  EXPECT_EQ(shown[0].bg, "ffffff");

  const char* alleles[] = {"b", "al", "d", "c/e", "-", "j"};
  for (int k = 1; k <= 6; ++k) {
    bool found = false;
    for (const DumpText& t : panel->texts)
      if (t.x == 145 + 30 * k && t.y == 20 && t.face == "arial" && t.pt == 8) {
        found = true;
        EXPECT_EQ(t.text, alleles[k - 1]);
        EXPECT_EQ(t.style, 1);
      }
    EXPECT_TRUE(found) << "locus " << k;
  }
}

TEST(LineListView, ConsoleOfAOnePageAndALongerList) {
  for (int n : {0, 88}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    TempDir dir;
    dir.write("kincs.csv", countryFile(n));
    ScenarioResult result = runScenario(dir.path(), std::string(kOpenAfghanistan) + "dump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    // The wait notice is erased: white on white.
    EXPECT_EQ(d.fgAt(8, 149), 15);
    EXPECT_EQ(d.fgAt(7, 148), 15);
    EXPECT_EQ(d.consoleText(8, 147, 20), std::string(20, ' '));
    EXPECT_EQ(d.consoleText(33, 154, 14), "   back to    ");
    EXPECT_EQ(d.consoleText(34, 154, 14), " country list ");
    // Back-to-list bullet: top row 29, blocks on rows 30-31.
    EXPECT_EQ(d.cell(29, 158), U'╔');
    EXPECT_EQ(d.cell(30, 159), U'█');
    EXPECT_EQ(d.fgAt(30, 159), 1);
    const bool paged = n > 87;
    EXPECT_EQ(d.consoleText(19, 154, 14), paged ? "     next     " : std::string(14, ' '));
    EXPECT_EQ(d.consoleText(10, 154, 14), paged ? "     back     " : std::string(14, ' '));
    EXPECT_EQ(d.cell(21, 159), paged ? U'█' : U' ');
    EXPECT_EQ(d.cell(12, 159), paged ? U'█' : U' ');
    EXPECT_EQ(d.consoleText(2, 150, 14), paged ? "Page  1  of  2" : "Page  1  of  1");
  }
}

TEST(LineListView, OnePageListIsLeftByAnyClick) {
  TempDir dir;
  dir.write("kincs.csv", countryFile(3));
  for (std::string_view click : {"click 160 40", "click 200 1", "click 150 70", "click 1 125"}) {
    SCOPED_TRACE(click);
    ScenarioResult result =
        runScenario(dir.path(), std::string(kOpenAfghanistan) + std::string(click) + "\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    EXPECT_EQ(linesPanel(d), nullptr);
    EXPECT_EQ(d.consoleText(15, 5, 11), "Afghanistan");
  }
}

// The bullets answer rows that differ from their drawn rows: next 21-24, back 12-14, back to
// the list 30-32, all from column 156.
TEST(LineListView, ClickRowsOfTheBullets) {
  TempDir dir;
  dir.write("kincs.csv", countryFile(200));  // three pages
  struct Case {
    std::string clicks;
    int page;  // 0: the list was left
  };
  const Case cases[] = {
      {"click 156 21", 2},
      {"click 199 24", 2},
      {"click 155 22", 1},  // column 155: not the bullet
      {"click 160 20", 1},  // the next bullet's top row
      {"click 160 25", 1},
      {"click 160 22\nclick 160 22", 3},
      {"click 160 22\nclick 160 12", 1},
      {"click 160 22\nclick 160 14", 1},
      {"click 160 22\nclick 160 11", 2},                // the back bullet's top row
      {"click 160 22\nclick 160 22\nclick 160 22", 3},  // next on the last page
      {"click 160 13", 1},                              // back on the first page
      {"click 160 30", 0},
      {"click 160 32", 0},
      {"click 160 29", 1},
      {"click 160 33", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks);
    ScenarioResult result =
        runScenario(dir.path(), std::string(kOpenAfghanistan) + c.clicks + "\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    if (c.page == 0) {
      EXPECT_EQ(linesPanel(d), nullptr);
      EXPECT_EQ(d.consoleText(15, 5, 11), "Afghanistan");
      continue;
    }
    ASSERT_NE(linesPanel(d), nullptr);
    EXPECT_EQ(d.consoleText(2, 150, 14), "Page  " + std::to_string(c.page) + "  of  3");
    std::vector<DumpText> shown = labels(*linesPanel(d));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().text, label(lineName(87 * (c.page - 1) + 1)));
    // One lines panel at most, over the title strip.
    EXPECT_EQ(d.panels.size(), 2u);
  }
}

}  // namespace
}  // namespace ventrask::test
