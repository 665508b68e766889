// The start prompt, the main menu and the termination notice, as a user sees them. The menu
// and the notice are compared with golden dumps (scenario/golden.h says how to make them
// again); the tests here check how the program reaches them, and what it does after.
#include <gtest/gtest.h>

#include "scenario/golden.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// The banner, the menu panel with its ten lines, and a marker beside every line but the
// heading: golden/main_menu.dump.
void expectMenu(const Dump& d) {
  EXPECT_TRUE(showsGolden(d, "main_menu"));
}

TEST(Menu, StartPromptThenTheMenu) {
  TempDir dir;
  auto r = runScenario(dir.path(), "dump a\nkey x\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u);
  const Dump& start = r.dumps[0];
  EXPECT_EQ(start.consoleText(5, 20, 47), "Maximize the window, and press any key, please!");
  EXPECT_EQ(start.fgAt(5, 20), 1);
  EXPECT_EQ(start.bgAt(1, 1), 15);
  EXPECT_EQ(start.bgAt(125, 200), 15);
  EXPECT_EQ(start.cursorRow, 6);
  EXPECT_EQ(start.cursorColumn, 1);
  EXPECT_TRUE(start.panels.empty());
  EXPECT_FALSE(start.mouseOn);
  expectMenu(r.dumps[1]);
  EXPECT_TRUE(r.dumps[1].mouseOn);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Menu, SlashAtTheStartPromptEndsBeforeTheMenu) {
  TempDir dir;
  // The key after "/" would open the menu of a program that went on or started again.
  auto r = runScenario(dir.path(), "key /\nkey x\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_TRUE(r.dumps[0].panels.empty());
  EXPECT_EQ(r.dumps[0].consoleText(5, 20, 8), "Maximize");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Menu, EscOnAFreshStartRedrawsTheMenuWithNoClick) {
  TempDir dir;
  auto r = runScenario(dir.path(), "key x\nkey Esc\ndump a\nkey Space\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0].clickColumn, 0);
  EXPECT_EQ(r.dumps[0].clickRow, 0);
  expectMenu(r.dumps[0]);
  // Keys other than ESC before any click are ignored: the same menu, still waiting.
  expectMenu(r.dumps[1]);
}

TEST(Menu, ClickBands) {
  TempDir dir;
  constexpr int kMenu = 430;  // the menu panel's x: the menu is drawn again
  constexpr const char* kNotice =
      "For any comments on or additions to the database, please contact";
  const struct {
    const char* clicks;
    int panels;         // panels open at the next wait
    int topX;           // screen x of the top panel
    const char* probe;  // a text on the top panel, or "" for none
  } cases[] = {
      {"click 29 11", 2, kMenu, ""},      // left of the band: the menu stays
      {"click 30 10", 2, kMenu, ""},      // no line: rebuilt, no screen
      {"click 53 51", 2, kMenu, ""},      // below the lines: rebuilt
      {"click 55 11", 2, kMenu, ""},      // under the menu panel: not input
      {"click 30 11", 1, 20, ""},         // the about pages' panel
      {"click 50 20", 2, 300, "GLU-A1"},  // the allele selection
      {"click 50 24", 2, 300, "GLU-A1"},  // the heading's rows: the same
      {"click 45 50", 1, 250, kNotice},   // the termination notice
      {"click 30 47", 1, 250, kNotice},
  };
  for (const auto& c : cases) {
    auto r = runScenario(dir.path(), std::string("key x\n") + c.clicks + "\ndump a\n");
    ASSERT_EQ(r.dumps.size(), 1u) << c.clicks;
    const Dump& d = r.dumps[0];
    ASSERT_EQ(d.panels.size(), std::size_t(c.panels)) << c.clicks;
    EXPECT_EQ(d.panels.back().x, c.topX) << c.clicks;
    if (c.topX == kMenu) expectMenu(d);
    if (*c.probe) {
      EXPECT_NE(d.panels.back().text(c.probe), nullptr) << c.clicks;
    }
  }
}

TEST(Menu, ADoubleClickOnAMarkerIsTwoClicks) {
  TempDir dir;
  // The press opens the acknowledgements; the double-click event is the key that ends them.
  auto r = runScenario(dir.path(), "key x\ndclick 50 44\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u);
  expectMenu(r.dumps[0]);
  EXPECT_GT(r.dumps[0].panels[0].handle, 3);  // banner and menu were opened anew
}

TEST(Menu, TerminationNoticeEndsAfterAKey) {
  TempDir dir;
  // After the key, input a running program would act on: the start prompt's key and the
  // menu's first line.
  auto r =
      runScenario(dir.path(), "key x\nclick 50 48\ndump a\nkey q\nkey x\nclick 50 12\ndump b\n");
  ASSERT_EQ(r.dumps.size(), 2u);
  const Dump& d = r.dumps[0];
  ASSERT_EQ(d.panels.size(), 1u);
  EXPECT_TRUE(showsGolden(d, "termination_notice"));
  const DumpPanel& notice = d.panels[0];
  // The contact is the shipped sample's, never a real-looking address.
  EXPECT_NE(notice.textContaining("Sample"), nullptr);
  EXPECT_EQ(d.consoleText(5, 20, 8), "        ");  // the console was cleared
  // After the key the program has ended: the later input changed nothing, the last dump shows
  // the notice's state.
  EXPECT_EQ(r.exitCode, 0);
  const Dump& after = r.dumps[1];
  EXPECT_EQ(after.console, d.console);
  ASSERT_EQ(after.panels.size(), 1u);
  EXPECT_EQ(after.panels[0].handle, notice.handle);
  EXPECT_EQ(after.panels[0].ops, notice.ops);
  EXPECT_EQ(after.clickRow, d.clickRow);
}

TEST(Menu, ReturningFromAScreenDrawsTheMenuAnew) {
  TempDir dir;
  // The acknowledgements wait for a key and return to the menu.
  auto r = runScenario(dir.path(), "key x\nclick 50 44\nkey a\ndump a\n");
  ASSERT_EQ(r.dumps.size(), 1u);
  expectMenu(r.dumps[0]);
}

}  // namespace
}  // namespace ventrask::test
