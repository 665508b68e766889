#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "display/display.h"
#include "display/input.h"
#include "display/program_end.h"
#include "platform/replay/script_platform.h"
#include "scenario/harness.h"
#include "unit/fonts_fixture.h"

namespace ventrask {
namespace {

class ScriptPlatformTest : public test::FontsFixture {
 protected:
  void SetUp() override { display = std::make_unique<Display>(*fonts); }
  // Parses the script with "@" standing for the temporary folder.
  void start(std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
      text.replace(at, 1, dir.path().string() + "/");
    std::string error;
    auto parsed = parseScript(text, "t", error);
    ASSERT_TRUE(parsed) << error;
    script = *parsed;
    platform = std::make_unique<ScriptPlatform>(script, *display, err);
    input = std::make_unique<Input>(*platform);
    platform->attach(*input);
  }
  bool written(const char* name) const { return std::filesystem::exists(dir.path() / name); }
  std::string keyOf(const InputEvent& e) const {
    EXPECT_EQ(e.kind, InputEvent::Kind::Key);
    return e.key;
  }

  test::TempDir dir;
  std::unique_ptr<Display> display;
  Script script;
  std::ostringstream err;
  std::unique_ptr<ScriptPlatform> platform;
  std::unique_ptr<Input> input;
};

TEST_F(ScriptPlatformTest, HandsOutOneEventPerAskAndDumpsBeforeTheNextInputLine) {
  start("dump @d1\ntype ab\ndump @d2\nshot @s.png\nclick 50 15\nkey c\ndump @d3\n");
  EXPECT_FALSE(written("d1"));
  EXPECT_EQ(keyOf(platform->waitEvent()), "a");
  EXPECT_TRUE(written("d1"));
  auto b = platform->pollEvent();  // a poll is an ask like a wait
  ASSERT_TRUE(b);
  EXPECT_EQ(keyOf(*b), "b");
  EXPECT_FALSE(written("d2"));  // the type line is not consumed yet

  // The cell centre (396, 196) now lies on a panel: the click is consumed without an event.
  display->openPanel("", 300, 150, 200, 100);
  EXPECT_EQ(keyOf(platform->waitEvent()), "c");
  EXPECT_TRUE(written("d2"));
  EXPECT_FALSE(written("d3"));
  EXPECT_THROW(platform->waitEvent(), ProgramEnd);
  EXPECT_TRUE(written("d3"));
  EXPECT_THROW(platform->pollEvent(), ProgramEnd);

  ASSERT_EQ(platform->timings().size(), 3u);
  EXPECT_EQ(platform->timings()[0].first, 2);
  EXPECT_EQ(platform->timings()[1].first, 5);
  EXPECT_EQ(platform->timings()[1].second, 0.0);
  EXPECT_EQ(platform->timings()[2].first, 6);
  EXPECT_TRUE(platform->outputsWritten()) << err.str();
}

TEST_F(ScriptPlatformTest, ClicksOffPanelsAndDoubleClicksArrive) {
  start("dclick 50 15\nrclick 1 1\n");
  // Panels that end just short of the cell centres (396, 196) and (4, 28).
  display->openPanel("Title", 300, 197, 200, 100);
  display->openPanel("", 0, 0, 4, 24);
  InputEvent press = platform->waitEvent();
  EXPECT_EQ(press.kind, InputEvent::Kind::MousePress);
  EXPECT_EQ(press.cell, (CellPoint{50, 15}));
  EXPECT_EQ(platform->waitEvent().kind, InputEvent::Kind::MouseDouble);
  InputEvent right = platform->waitEvent();
  EXPECT_EQ(right.button, 2);
  EXPECT_THROW(platform->waitEvent(), ProgramEnd);
}

// The program takes its time over each event of a double click and of a typed text; the
// line's timing holds both, not the first event's share only.
TEST_F(ScriptPlatformTest, ALineIsTimedFromItsFirstEventToTheAskAfterItsLast) {
  using namespace std::chrono_literals;
  start("dclick 50 15\ntype ab\nkey c\n");
  for (int ask = 0; ask < 4; ++ask) {
    platform->waitEvent();  // press, double, a, b
    std::this_thread::sleep_for(40ms);
  }
  EXPECT_EQ(keyOf(platform->waitEvent()), "c");
  ASSERT_GE(platform->timings().size(), 2u);
  EXPECT_GE(platform->timings()[0].second, 78.0);
  EXPECT_GE(platform->timings()[1].second, 78.0);
}

TEST_F(ScriptPlatformTest, FinishRunsTheOutputsLeftAndIgnoresInput) {
  start("type xy\ndump @d1\nkey b\ndump @d2\n");
  EXPECT_EQ(keyOf(platform->waitEvent()), "x");
  platform->finish();  // the program ended on "x"
  EXPECT_TRUE(written("d1"));
  EXPECT_TRUE(written("d2"));
  ASSERT_EQ(platform->timings().size(), 1u);
  EXPECT_EQ(platform->timings()[0].first, 1);
}

TEST_F(ScriptPlatformTest, AnOutputThatCannotBeWrittenIsReported) {
  start("dump @no/such/folder/d\n");
  EXPECT_THROW(platform->waitEvent(), ProgramEnd);
  EXPECT_FALSE(platform->outputsWritten());
  // Named by the script and line, as the parser names a malformed line.
  EXPECT_EQ(err.str().rfind("t:1: cannot write \"", 0), 0u) << err.str();
  EXPECT_NE(err.str().find("/no/such/folder/d\"\n"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace ventrask
