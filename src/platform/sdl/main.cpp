// ventrask [--dir DIR]: the window front end. Fonts, the display, the SDL window and input,
// then the program in the data folder (default the current one) until it ends. Exit 0 when
// the program ends, 1 when it cannot start or fails while running (one line on stderr), 2
// for a bad command line.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/app.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/program_end.h"
#include "program/program.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr const char* kUsage =
    "Usage: ventrask [--dir DIR]\n"
    "\n"
    "Opens the Ventrask browser of glutenin alleles in wheat lines in a window.\n"
    "\n"
    "Options:\n"
    "  --dir DIR  the data folder, holding kincs.csv and glu.txt (default: the current\n"
    "             folder)\n"
    "  --help     this text\n"
    "  --version  the program's version\n";

int usage(std::string_view problem) {
  std::cerr << "ventrask: " << problem << '\n' << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ventrask;
  std::filesystem::path dir = ".";
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "ventrask " << VENTRASK_VERSION << '\n';
      return 0;
    }
    if (arg != "--dir") return usage("unknown argument " + std::string(arg));
    if (haveDir) return usage("--dir given twice");
    if (i + 1 >= argc) return usage("--dir needs a value");
    haveDir = true;
    dir = argv[++i];
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return usage(dir.string() + " is not a folder");
  // The program runs without the file (every search finds nothing), but a user who started it
  // in the wrong folder should know why.
  if (!std::filesystem::is_regular_file(dir / "kincs.csv", ec)) {
    // "/home/u" rather than "/home/u/." for the current folder.
    std::string shown = std::filesystem::absolute(dir, ec).lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    std::cerr << "ventrask: no kincs.csv in " << shown << ": the searches will find no lines\n";
  }

  try {
    std::string error;
    std::unique_ptr<Fonts> fonts = Fonts::create(error);
    if (!fonts) {
      std::cerr << error << '\n';
      return 1;
    }
    Display display(*fonts);
    std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(display, error);
    if (!platform) {
      std::cerr << error << '\n';
      return 1;
    }
    Input input(*platform);
    auto app = std::make_unique<App>(display, input, dir);
    try {
      runProgram(*app);
    } catch (const ProgramEnd&) {
    }
  } catch (const std::exception& e) {
    std::cerr << "ventrask: the program failed: " << e.what() << '\n';
    return 1;
  } catch (...) {
    std::cerr << "ventrask: the program failed\n";
    return 1;
  }
  return 0;
}
