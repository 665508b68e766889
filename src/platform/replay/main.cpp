// ventrask-replay [--dir DIR] [--timings FILE [--compose]] SCRIPT: the program with input from
// a script.
// Exit 0 when the program or the script ended, 1 on a failure while running, 2 for a bad
// command line or a malformed script (reported before anything runs).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/replay/replay.h"

namespace {

constexpr const char* kUsage =
    "usage: ventrask-replay [--dir DIR] [--timings FILE [--compose]] SCRIPT\n"
    "  Runs Ventrask with input from SCRIPT. DIR holds kincs.csv and glu.txt (default: the\n"
    "  current folder). --timings writes \"LINE MS\" for every input line handed out;\n"
    "  with --compose the frame is composed at every ask, as the window does, and each line\n"
    "  gets a third column, its time with the frame composed.\n"
    "  The files that dump, shot and --timings name are relative to the current folder.\n";

int usage(std::string_view problem) {
  std::cerr << "ventrask-replay: " << problem << '\n' << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ventrask::ReplayOptions options;
  std::string scriptFile;
  bool haveDir = false, haveTimings = false, haveCompose = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--compose") {
      if (haveCompose) return usage("--compose given twice");
      haveCompose = options.compose = true;
    } else if (arg == "--dir" || arg == "--timings") {
      bool& seen = arg == "--dir" ? haveDir : haveTimings;
      if (seen) return usage(std::string(arg) + " given twice");
      if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
      seen = true;
      (arg == "--dir" ? options.dir : options.timings) = argv[++i];
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usage("unknown option " + std::string(arg));
    } else if (!scriptFile.empty()) {
      return usage("only one SCRIPT may be given");
    } else {
      scriptFile = arg;
    }
  }
  if (scriptFile.empty()) return usage("no SCRIPT given");
  if (options.compose && !haveTimings) return usage("--compose needs --timings");
  std::error_code ec;
  if (!std::filesystem::is_directory(options.dir, ec))
    return usage(options.dir.string() + " is not a folder");

  std::ifstream in(scriptFile, std::ios::binary);
  if (!in) return usage("cannot read " + scriptFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::string error;
  auto script = ventrask::parseScript(text, scriptFile, error);
  if (!script) {
    std::cerr << error << '\n';
    return 2;
  }
  return ventrask::runReplay(*script, options, std::cerr);
}
