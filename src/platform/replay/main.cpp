// ventrask-replay [--dir DIR] [--timings FILE [--compose]] SCRIPT: the program with input from
// a script.
// Exit 0 when the program or the script ended, 1 on a failure while running, 2 for a bad
// command line or a malformed script (reported before anything runs).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/replay/replay.h"

namespace {

constexpr const char* kUsage =
    "Usage: ventrask-replay [--dir DIR] [--timings FILE [--compose]] SCRIPT\n"
    "\n"
    "Runs Ventrask with input from SCRIPT, one command a line: key NAME, type TEXT,\n"
    "click C R (rclick, dclick likewise), dump FILE (the console and panels as text), shot\n"
    "FILE [SCALE] (the frame as PNG). The files that dump, shot and --timings name are\n"
    "relative to the current folder.\n"
    "\n"
    "Options:\n"
    "  --dir DIR       the data folder, holding kincs.csv and glu.txt (default: the\n"
    "                  current folder)\n"
    "  --timings FILE  writes \"LINE MS\" for every input line handed out\n"
    "  --compose       with --timings: the frame is composed at every ask, as the window\n"
    "                  does, and each line gets a third column, its time with the frame\n"
    "  --help          this text\n"
    "  --version       the program's version\n";

// Returns the exit code for a bad command line, so that main can report and leave in one
// statement.
int usage(std::string_view problem) {
  std::cerr << "ventrask-replay: " << problem << '\n' << kUsage;
  return 2;
}

// Reads the script whole, refusing a folder and anything longer than kMaxScriptBytes (an
// endless source such as /dev/zero). A pipe is read as it comes.
bool readScript(const std::string& file, std::string& text, std::string& problem) {
  // The checks below use the open descriptor rather than the name, so they concern the very file
  // that is read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) {
    // The message is built before close, which may change errno.
    problem = "cannot read " + file + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Opening a folder for reading succeeds, so it has to be caught here to get a plain message.
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    problem = "cannot read " + file + ": it is a folder, not a script";
    return false;
  }
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    // A signal interrupted the read before any data came; it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = "cannot read " + file + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    // Tested before the block is appended, so text never grows past the limit; a script of exactly
    // kMaxScriptBytes is accepted.
    if (text.size() + static_cast<std::size_t>(got) > ventrask::kMaxScriptBytes) {
      problem = file + ": the script is longer than " +
                std::to_string(ventrask::kMaxScriptBytes >> 20) + " MB (" +
                std::to_string(ventrask::kMaxScriptBytes) + " bytes): refused";
      break;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // An empty problem is the sign of success, so the caller must pass it in empty. After a failure,
  // text may hold the part read so far.
  return problem.empty();
}

}  // namespace

// Settles the command line first, then reads and parses the whole script, and only then starts the
// program. Each failure before runReplay ends with exit code 2.
int main(int argc, char** argv) {
  ventrask::ReplayOptions options;
  std::string scriptFile;
  bool haveDir = false, haveTimings = false, haveCompose = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Answered as soon as it is met: arguments before it have been checked, those after it are not
    // looked at.
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "ventrask-replay " VENTRASK_VERSION "\n";
      return 0;
    }
    if (arg == "--compose") {
      if (haveCompose) return usage("--compose given twice");
      haveCompose = options.compose = true;
    } else if (arg == "--dir" || arg == "--timings") {
      // The reference lets both options share the checks for a repeat and a missing value. The
      // next argument is taken as the value even when it begins with a dash.
      bool& seen = arg == "--dir" ? haveDir : haveTimings;
      if (seen) return usage(std::string(arg) + " given twice");
      if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
      seen = true;
      (arg == "--dir" ? options.dir : options.timings) = argv[++i];
    } else if (arg.size() > 1 && arg.front() == '-') {
      // A lone "-" does not come here, as it is one character long; it is taken as the script's
      // name.
      return usage("unknown option " + std::string(arg));
    } else if (!scriptFile.empty()) {
      return usage("only one SCRIPT may be given");
    } else {
      scriptFile = arg;
    }
  }
  if (scriptFile.empty()) return usage("no SCRIPT given");
  // Checked after the loop, so --compose may stand before --timings.
  if (options.compose && !haveTimings) return usage("--compose needs --timings");
  std::error_code ec;
  // With the error code the call does not throw; a path that cannot be examined counts as no
  // folder and is refused too.
  if (!std::filesystem::is_directory(options.dir, ec))
    return usage(options.dir.string() + " is not a folder");

  std::string text, problem;
  if (!readScript(scriptFile, text, problem)) {
    std::cerr << "ventrask-replay: " << problem << '\n';
    return 2;
  }

  std::string error;
  // The script's name goes along with its text, and the error is printed as parseScript gives it,
  // without the program's name in front.
  auto script = ventrask::parseScript(text, scriptFile, error);
  if (!script) {
    std::cerr << error << '\n';
    return 2;
  }
  return ventrask::runReplay(*script, options, std::cerr);
}
