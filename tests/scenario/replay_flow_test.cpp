/*
 * Drives the scripted replay and checks what comes out of it at three levels. Most tests go
 * through runScenario, which returns an exit code, an error text and parsed dumps. Tests that need
 * options, such as a timings file or composed frames, call parseScript and then runReplay
 * themselves, and the last one runs the built program through the shell for its exit codes and
 * messages. Input lines in a script move the program on, while dump and shot lines record its
 * state at that point. Tests that write files do so in a TempDir of their own, so no state passes
 * from one test to another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "platform/replay/replay.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// The length of this text also sets how many console cells atStartPrompt() reads, so the two stay
// in step if the wording changes.
constexpr std::string_view kStartPrompt = "Maximize the window, and press any key, please!";

// Three signs together: the prompt on row 5 from column 20, the mouse off and no panel open. The
// later menu has the mouse on and two panels, so it cannot pass for this state.
bool atStartPrompt(const Dump& d) {
  return d.consoleText(5, 20, int(kStartPrompt.size())) == kStartPrompt && !d.mouseOn &&
         d.panels.empty();
}

// Binary mode keeps the bytes as they are, which the PNG checks need. A file that cannot be opened
// gives an empty string, so a missing output shows up in the caller's size or content check.
std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ReplayFlow, DumpsShowTheStateWhenTheProgramNextAsks) {
  ScenarioResult r = runScenario(sampleDir(), "dump a\nkey a\ndump b\n");
  EXPECT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_TRUE(atStartPrompt(r.dumps[0]));
  // The key ended the prompt; the menu now waits for a click.
  const Dump& menu = r.dumps[1];
  EXPECT_TRUE(menu.mouseOn);
  EXPECT_EQ(menu.panels.size(), 2u);
  EXPECT_TRUE(menu.panelAt(430, 137));
  EXPECT_EQ(menu.cell(11, 49), U'╔');
}

// The dropped click leaves the recorded position at 0, 0, as if none had been made. The second
// click reaches the program and is recorded with its own cell.
TEST(ReplayFlow, AClickOnAPanelIsDropped) {
  // Cell (70, 20) has its centre on the menu panel; cell (10, 20) lies on the bare console.
  ScenarioResult r = runScenario(sampleDir(), "key a\nclick 70 20\ndump\nclick 10 20\ndump\n");
  EXPECT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0].clickColumn, 0);
  EXPECT_EQ(r.dumps[0].clickRow, 0);
  EXPECT_EQ(r.dumps[1].clickColumn, 10);
  EXPECT_EQ(r.dumps[1].clickRow, 20);
  EXPECT_EQ(r.dumps[1].panels.size(), 2u);  // outside the menu's columns: the menu stays
}

// Neither script holds an input line, so the program still waits at its first prompt when the
// lines run out. That counts as a normal end with exit code 0, also for an empty script.
TEST(ReplayFlow, WhenTheScriptRunsOutTheProgramEnds) {
  ScenarioResult r = runScenario(sampleDir(), "# only a look\ndump x\n");
  EXPECT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_TRUE(atStartPrompt(r.dumps[0]));
  EXPECT_EQ(runScenario(sampleDir(), "").exitCode, 0);
}

// At the start prompt "/" ends the program. The key and the click after it reach nobody, so the
// second dump equals the first and its click row stays 0, yet both dumps are still delivered.
TEST(ReplayFlow, AfterTheProgramEndsDumpsStillRunAndInputIsIgnored) {
  ScenarioResult r = runScenario(sampleDir(), "key /\ndump\nkey a\nclick 50 15\ndump\n");
  EXPECT_EQ(r.exitCode, 0) << r.error;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_TRUE(atStartPrompt(r.dumps[0]));
  EXPECT_TRUE(atStartPrompt(r.dumps[1]));
  EXPECT_EQ(r.dumps[1].clickRow, 0);
}

TEST(ReplayFlow, AMalformedScriptRunsNothing) {
  ScenarioResult r = runScenario(sampleDir(), "dump x\nkey a\r\nclick 3\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.error, "script:3: click: expected a column and a row\n");
  EXPECT_TRUE(r.dumps.empty());
}

TEST(ReplayFlow, TimingsAndShotsAreWritten) {
  TempDir dir;
  std::string error;
  const std::string shot = (dir.path() / "menu.png").string();
  auto script = parseScript("key a\n# the menu\ntype xy\nclick 70 20\nshot " + shot + "\nkey /\n",
                            "t", error);
  ASSERT_TRUE(script) << error;
  ReplayOptions options;
  options.dir = sampleDir();
  options.timings = dir.path() / "timings.txt";
  std::ostringstream err;
  EXPECT_EQ(runReplay(*script, options, err), 0) << err.str();

  // One line per input line handed out; the menu ignores "/" (it waits for a click), so the
  // script runs out.
  std::istringstream timings(readText(options.timings));
  std::vector<std::string> lines;
  for (std::string l; std::getline(timings, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  // Each line has the script line number, one blank and a figure with exactly three decimals.
  const std::regex line(R"(^(\d+) \d+\.\d{3}$)");
  const char* numbers[] = {"1", "3", "4", "6"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    EXPECT_EQ(m[1], numbers[i]);
  }
  EXPECT_EQ(lines[2], "4 0.000");  // the dropped click

  // An 8-bit RGB PNG of 1600 x 814.
  const std::string png = readText(shot);
  // The checks below read bytes 16 to 23, so a shorter file must stop the test here.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads four bytes, highest first, as PNG stores its numbers. The casts keep bytes of 0x80 and
  // above from turning negative. The bytes 00 00 06 40 give 6 x 256 + 64 = 1600.
  auto be32 = [&](std::size_t at) {
    return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
           (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
  };
  // The signature takes 8 bytes, the first chunk's length 4 and its type 4, so the width starts at
  // byte 16 and the height at byte 20.
  EXPECT_EQ(be32(16), 1600u);
  EXPECT_EQ(be32(20), 814u);
}

// "shot FILE SCALE" writes the frame composed at that scale.
TEST(ReplayFlow, ShotsAtAScaleHaveTheScaledSize) {
  TempDir dir;
  std::string error;
  // The sizes are 1600 x 814 times the scale. At 0.75 the height is 610.5, which is expected to
  // come out as 611, so a half rounds up. The first two rows must agree, as they stand for no
  // scale and a scale of 1.
  const struct {
    const char* scale;
    unsigned width, height;
  } cases[] = {{"", 1600, 814}, {" 1", 1600, 814}, {" 0.75", 1200, 611}, {" 1.5", 2400, 1221},
               {" 2", 3200, 1628}};
  std::string text = "key a\n";
  // The index names the file, s0.png to s4.png, so the loop after the run can pair each picture
  // with its case again.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    text += "shot " + (dir.path() / ('s' + std::to_string(i) + ".png")).string() +
            cases[i].scale + "\n";
  auto script = parseScript(text + "key /\n", "t", error);
  ASSERT_TRUE(script) << error;
  ReplayOptions options;
  options.dir = sampleDir();
  std::ostringstream err;
  EXPECT_EQ(runReplay(*script, options, err), 0) << err.str();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string png = readText(dir.path() / ('s' + std::to_string(i) + ".png"));
    ASSERT_GT(png.size(), 24u) << i;
    auto be32 = [&](std::size_t at) {
      return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
             (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), cases[i].width) << cases[i].scale;
    EXPECT_EQ(be32(20), cases[i].height) << cases[i].scale;
  }
  // A scale of 1 writes the very same file as no scale.
  EXPECT_EQ(readText(dir.path() / "s0.png"), readText(dir.path() / "s1.png"));
}

// All five script lines are input, so here the numbers run from 1 to 5 without a gap. "type st"
// gives one timing line although it holds two characters.
TEST(ReplayFlow, ComposedTimingsAddAColumnThatIncludesTheFrame) {
  TempDir dir;
  std::string error;
  auto script = parseScript("key a\nclick 50 16\ntype st\nkey Enter\nclick 70 20\n", "t", error);
  ASSERT_TRUE(script) << error;
  ReplayOptions options;
  options.dir = sampleDir();
  options.timings = dir.path() / "timings.txt";
  // This adds the third column. The timings file has to be set as well, as the command line cases
  // below show by refusing --compose alone.
  options.compose = true;
  std::ostringstream err;
  EXPECT_EQ(runReplay(*script, options, err), 0) << err.str();
  std::istringstream timings(readText(options.timings));
  std::vector<std::string> lines;
  for (std::string l; std::getline(timings, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u);
  const std::regex line(R"(^(\d+) (\d+\.\d{3}) (\d+\.\d{3})$)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    EXPECT_EQ(m[1], std::to_string(i + 1));
    // The third figure covers the action and the composing of its frame, so it can equal the
    // second but not fall below it.
    EXPECT_GE(std::stod(m[3]), std::stod(m[2])) << lines[i] << ": the frame comes after the action";
  }
}

TEST(ReplayFlow, CommandLineExitCodes) {
  // VENTRASK_REPLAY has to be defined by the build as the path of the replay program.
  const std::filesystem::path exe = VENTRASK_REPLAY;
  TempDir dir;
  // The dump goes to a file in the same directory, which the end of the test parses to show that a
  // good run did its work.
  dir.write("good.txt", "key a\ndump " + (dir.path() / "d.txt").string() + "\n");
  dir.write("bad.txt", "key a\nnope\n");
  const std::string d = dir.path().string() + "/";
  const std::string sample = sampleDir().string();
  // Exit 2 stands for a refused command line or script and 0 for a finished run or --help.
  // --compose is refused without --timings and also when given twice.
  struct Case {
    std::string args;
    int exit;
  } cases[] = {
      {"", 2},
      {"--dir", 2},
      {"--bogus " + d + "good.txt", 2},
      {d + "good.txt " + d + "good.txt", 2},
      {"--dir " + d + "missing " + d + "good.txt", 2},
      {d + "missing.txt", 2},
      {d + "bad.txt", 2},
      {d, 2},              // a folder as the script
      {"/dev/zero", 2},    // an endless script, refused past its size limit
      {"--help", 0},
      {"--dir " + sample + " --timings " + d + "t.txt " + d + "good.txt", 0},
      {"--compose " + d + "good.txt", 2},
      {"--timings " + d + "t2.txt --compose --compose " + d + "good.txt", 2},
      {"--dir " + sample + " --timings " + d + "t3.txt --compose " + d + "good.txt", 0},
  };
  for (const Case& c : cases) {
    // Both output streams go to files that each case overwrites. A failing case can then show its
    // own error text, but nothing from an earlier case remains.
    const std::string command = exe.string() + " " + c.args + " >" + d + "out 2>" + d + "err";
    // std::system returns a wait status, not the exit code, so it has to be taken apart with the
    // macros below.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << c.args << "\n" << readText(dir.path() / "err");
  }
  // The malformed script was reported as SCRIPT:LINE: message, before anything ran; a
  // folder and an endless source are refused: each exit 2.
  auto exitOf = [](const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // These three are run again because the loop kept only the last case's error text. Each message
  // is read before the next command overwrites the file.
  EXPECT_EQ(exitOf(exe.string() + " " + d + "bad.txt 2>" + d + "err"), 2);
  EXPECT_EQ(readText(dir.path() / "err"), d + "bad.txt:2: unknown command \"nope\"\n");
  EXPECT_EQ(exitOf(exe.string() + " " + d + " 2>" + d + "err"), 2);
  EXPECT_EQ(readText(dir.path() / "err"),
            "ventrask-replay: cannot read " + d + ": it is a folder, not a script\n");
  EXPECT_EQ(exitOf(exe.string() + " /dev/zero 2>" + d + "err"), 2);
  EXPECT_EQ(readText(dir.path() / "err"),
            "ventrask-replay: /dev/zero: the script is longer than 4 MB (4194304 bytes): "
            "refused\n");
  // Both files were left by the successful cases of the loop: the dump by good.txt and the timings
  // by the first run that asked for them.
  EXPECT_TRUE(parseDump(readText(dir.path() / "d.txt")));
  EXPECT_NE(readText(dir.path() / "t.txt").find("1 "), std::string::npos);
}

}  // namespace
}  // namespace ventrask::test
