// The faces every screen draws with are found at the start prompt: a tour of every screen
// finds no face the start-up had not found while the prompt waited.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/app.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/program_end.h"
#include "program/program.h"
#include "platform/replay/replay.h"
#include "platform/replay/script_platform.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

// Runs the script in a fresh process state (new fonts); the faces found by the end.
int facesFoundAfter(const std::string& text) {
  std::string error;
  auto script = parseScript(text, "t", error);
  EXPECT_TRUE(script) << error;
  if (!script) return -1;
  auto fonts = Fonts::create(error);
  EXPECT_TRUE(fonts) << error;
  if (!fonts) return -1;
  Display display(*fonts);
  std::ostringstream err;
  ScriptPlatform platform(*script, display, err, /*composeFrames=*/true);
  Input input(platform);
  platform.attach(input);
  App app(display, input, sampleDir());
  try {
    runProgram(app);
  } catch (const ProgramEnd&) {
  }
  platform.finish();
  return fonts->facesFound();
}

TEST(StartUpFonts, EveryScreensFacesAreFoundAtTheStartPrompt) {
  std::ifstream in(std::string(VENTRASK_SOURCE_DIR) + "/tours/tour.txt", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string tour((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "/" at the start prompt ends the program before the menu: only start-up has run.
  const int atPrompt = facesFoundAfter("key /\n");
  const int afterTour = facesFoundAfter(tour);
  EXPECT_GT(atPrompt, 2);
  EXPECT_EQ(afterTour, atPrompt);
}

}  // namespace
}  // namespace ventrask::test
