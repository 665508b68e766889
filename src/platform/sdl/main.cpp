// The window front end: fonts, the display, the SDL window and input, then the program in the
// current folder until it ends.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/program_end.h"
#include "main/program.h"
#include "platform/sdl/sdl_platform.h"

int main() {
  using namespace ventrask;
  std::string error;
  std::unique_ptr<Fonts> fonts = Fonts::create(error);
  if (!fonts) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Display display(*fonts);
  std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(display, error);
  if (!platform) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Input input(*platform);
  App app(display, input, ".");
  try {
    runProgram(app);
  } catch (const ProgramEnd&) {
  }
  return 0;
}
