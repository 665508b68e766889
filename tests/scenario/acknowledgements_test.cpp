// The acknowledgements screen: its captioned panel, the five lines in the panel's initial
// colours, the console prompt, and the key that returns (or "/", which ends the program).
#include <gtest/gtest.h>

#include <string>

#include "data/reference_data.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

constexpr std::string_view kStart = "key a\nclick 50 44\n";  // start prompt, then the screen

TEST(Acknowledgements, ShowsTheLinesUntilAKey) {
  TempDir dir;
  ScenarioResult r = runScenario(dir.path(), std::string(kStart) + "dump d\nkey x\ndump d\n");
  ASSERT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 2u);
  const Dump& d = r.dumps[0];
  const DumpPanel* p = d.panelWithCaption("Acknowledgement");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x, 100);
  EXPECT_EQ(p->y, 120);
  EXPECT_EQ(p->w, 1150);
  EXPECT_EQ(p->h, 110);
  EXPECT_EQ(p->slots, "-");
  ASSERT_EQ(p->boxes.size(), 1u);
  EXPECT_EQ(p->boxes[0].fill, "ffffff");

  ReferenceData refs;
  refs.load();
  int previousY = -1;
  for (int i = 1; i <= 5; ++i) {
    const std::string& line = refs.acknowledgement(i);
    if (line.empty()) continue;
    const DumpText* t = p->text(line);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->x, 0);
    EXPECT_GT(t->y, previousY);
    if (i == 1) {
      EXPECT_EQ(t->y, 0);
    }
    previousY = t->y;
    EXPECT_EQ(t->face, "arial");
    EXPECT_EQ(t->pt, 14);
    EXPECT_EQ(t->style, 1);
    EXPECT_EQ(t->fg, "000000");
    EXPECT_EQ(t->bg, "f0f0f0");
  }
  EXPECT_EQ(d.consoleText(50, 65, 40), "press any key to return to the main menu");
  EXPECT_EQ(d.fgAt(50, 65), 1);
  EXPECT_EQ(d.cell(49, 49), U'╔');
  EXPECT_EQ(d.cell(51, 120), U'╝');

  EXPECT_EQ(r.dumps[1].panelWithCaption("Acknowledgement"), nullptr);
  EXPECT_NE(r.dumps[1].panelAt(430, 137), nullptr);
}

TEST(Acknowledgements, AClickReturnsAndSlashEnds) {
  TempDir dir;
  ScenarioResult click = runScenario(dir.path(), std::string(kStart) + "click 10 80\ndump d\n");
  ASSERT_EQ(click.exitCode, 0) << click.error;
  EXPECT_NE(click.dumps.at(0).panelAt(430, 137), nullptr);

  // "/" ends the program at once: later input is ignored, the dump shows the final state.
  ScenarioResult slash =
      runScenario(dir.path(), std::string(kStart) + "key /\nclick 50 12\ndump d\n");
  ASSERT_EQ(slash.exitCode, 0) << slash.error;
  EXPECT_NE(slash.dumps.at(0).panelWithCaption("Acknowledgement"), nullptr);
  EXPECT_EQ(slash.dumps.at(0).panelAt(430, 137), nullptr);
}

}  // namespace
}  // namespace ventrask::test
