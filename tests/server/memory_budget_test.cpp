// The sessions' memory budget: which scale a version-2 session composes at for what it holds
// and what is left, shares taken and given back as sessions come and go, and --memory-limit.
#include <gtest/gtest.h>

#include <optional>

#include "platform/server/memory_budget.h"
#include "platform/server/server_command_line.h"

namespace ventrask {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(MemoryBudget, ACostGrowsWithTheFramesPixelsAndVersionThreeCostsLittle) {
  EXPECT_LT(sessionCost(2, 1.0), sessionCost(2, 1.5));
  EXPECT_LT(sessionCost(2, 2.5), sessionCost(2, 3.0));
  // Below 1 a session still holds what scale 1 costs, so it can always go back to 1.
  EXPECT_EQ(sessionCost(2, 0.5), sessionCost(2, 1.0));
  EXPECT_EQ(sessionCost(3, 1.0), sessionCost(3, 3.0));
  EXPECT_LT(sessionCost(3, 3.0), sessionCost(2, 1.0));
  // About the measured figures (docs/server.md): 7.4 MiB at 1, 51.9 MiB at 3.
  EXPECT_NEAR(double(sessionCost(2, 1.0)) / kMiB, 7.4, 2.5);
  EXPECT_NEAR(double(sessionCost(2, 3.0)) / kMiB, 51.9, 4.0);
}

TEST(MemoryBudget, TheScaleThatFits) {
  const std::uint64_t one = sessionCost(2, 1.0), two = sessionCost(2, 2.0),
                      three = sessionCost(2, 3.0);
  struct Case {
    const char* what;
    double wanted;
    std::uint64_t held, left;
    std::optional<double> scale;
  } cases[] = {
      {"room for it", 3.0, one, 1000 * kMiB, 3.0},
      {"no room above 1", 3.0, one, 0, 1.0},
      {"room for 2 exactly", 3.0, one, two - one, 2.0},
      {"a byte short of 2", 3.0, one, two - one - 1, 1.99},
      {"below 1 costs what 1 does", 0.5, one, 0, 0.5},
      {"what it holds already", 2.0, two, 0, 2.0},
      {"dropping its scale", 2.5, three, 0, 2.5},
      {"not even 1 (a new session)", 3.0, 0, one - 1, std::nullopt},
      {"1 exactly", 3.0, 0, one, 1.0},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = fittingScale(c.wanted, c.held, c.left);
    ASSERT_EQ(got.has_value(), c.scale.has_value()) << c.what;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.scale) << c.what;
    }
  }
}

TEST(MemoryBudget, SharesComeBackWhenSessionsEndOrDropTheirScale) {
  MemoryBudget budget(80 * kMiB);
  const std::uint64_t floor = sessionCost(2, 1.0);
  ASSERT_TRUE(budget.take(floor));
  auto first = std::make_unique<MemoryShare>(budget, floor);
  ASSERT_TRUE(budget.take(floor));
  MemoryShare second(budget, floor);
  EXPECT_EQ(first->composeScale(3.0), 3.0);
  const double clamped = second.composeScale(3.0);
  EXPECT_GT(clamped, 1.0);
  EXPECT_LT(clamped, 3.0);
  EXPECT_LE(budget.used(), budget.total());
  // The first drops its scale: the second gets more.
  EXPECT_EQ(first->composeScale(1.0), 1.0);
  EXPECT_GT(second.composeScale(3.0), clamped);
  // The first ends: the second gets all it asks for.
  first.reset();
  EXPECT_EQ(second.composeScale(3.0), 3.0);
  EXPECT_EQ(budget.used(), sessionCost(2, 3.0));
  // Version 3 composes nothing: a small fixed share.
  second.composeNothing();
  EXPECT_EQ(budget.used(), sessionCost(3, 1.0));
}

TEST(MemoryBudget, ANewSessionIsRefusedWhenScaleOneDoesNotFit) {
  MemoryBudget budget(16 * kMiB);
  const std::uint64_t floor = sessionCost(2, 1.0);
  EXPECT_TRUE(budget.take(floor));
  EXPECT_FALSE(budget.take(floor));
  EXPECT_EQ(budget.used(), floor);
  budget.giveBack(floor);
  EXPECT_EQ(budget.used(), 0u);
}

// A version-3 session holds only its small share; when its page comes back as version 2 and
// scale 1 no longer fits, it composes at 1 all the same (it cannot be refused now) and the
// budget counts it, so that new sessions are refused until enough comes back.
TEST(MemoryBudget, ASessionThatMustGoOnComposesAtOneEvenPastTheBudget) {
  MemoryBudget budget(16 * kMiB);
  const std::uint64_t floor = sessionCost(2, 1.0);
  ASSERT_TRUE(budget.take(floor));
  MemoryShare lean(budget, floor);
  lean.composeNothing();
  ASSERT_TRUE(budget.take(floor));
  MemoryShare other(budget, floor);
  EXPECT_EQ(lean.composeScale(2.0), 1.0);
  EXPECT_GT(budget.used(), budget.total());
  EXPECT_EQ(budget.left(), 0u);
  EXPECT_FALSE(budget.take(1));
}

TEST(MemoryBudget, SizesOnTheCommandLine) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"536870912", 536870912},  {"512M", 512 * kMiB},   {"512m", 512 * kMiB},
      {"512MiB", 512 * kMiB},    {"2G", 2048 * kMiB},    {"2GB", 2048 * kMiB},
      {"64K", 64 * 1024},        {"1T", 1024 * 1024 * kMiB}, {"", std::nullopt},
      {"M", std::nullopt},       {"-1G", std::nullopt},  {"1.5G", std::nullopt},
      {"2 G", std::nullopt},     {"2X", std::nullopt},   {"99999999999T", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseByteSize(c.text), c.bytes) << c.text;

  CommandLine given = parseCommandLine({"--memory-limit", "2G"});
  ASSERT_EQ(given.action, CommandLine::Action::Serve);
  EXPECT_EQ(given.options.memoryLimit, 2048 * kMiB);
  for (const char* bad : {"1M", "lots", "0"})
    EXPECT_EQ(parseCommandLine({"--memory-limit", bad}).action, CommandLine::Action::Bad) << bad;
  // By default a share of the machine's memory: more than nothing, less than all of it.
  EXPECT_EQ(parseCommandLine({}).options.memoryLimit, 0u);
  EXPECT_GT(defaultMemoryLimit(), 16 * kMiB);
}

}  // namespace
}  // namespace ventrask
