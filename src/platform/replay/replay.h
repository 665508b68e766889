// The scripted front end: parses a replay script, then runs the same program as the window
// with input from the script, writing state dumps and PNG shots when the program next asks
// for input after every earlier line was consumed.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/platform.h"

namespace ventrask {

struct ScriptLine {
  enum class Kind { Input, Dump, Shot };
  Kind kind = Kind::Input;
  int lineNumber = 0;
  std::vector<InputEvent> events;  // Input: one or more events (type TEXT gives several)
  std::filesystem::path file;       // Dump, Shot
  double scale = 1.0;               // Shot: the frame's scale
};

struct Script {
  std::string name;  // as messages name it
  std::vector<ScriptLine> lines;
};

// Scripts are read up to this many bytes; a longer one (an endless source such as /dev/zero)
// is refused.
inline constexpr std::size_t kMaxScriptBytes = 4u << 20;

// A piece of a script line as a message quotes it: in double quotes, at most its first 80
// characters (then "..."), with '"', '\\' and bytes below 32 escaped.
std::string quotedForMessage(std::string_view text);

// On a malformed line: nullopt, and error = "NAME:LINE: message".
std::optional<Script> parseScript(std::string_view text, std::string_view name, std::string& error);

struct ReplayOptions {
  std::filesystem::path dir = ".";  // the program's working folder (kincs.csv, glu.txt)
  std::filesystem::path timings;    // empty: none; else "LINE_NUMBER MS" per input line
  // Compose the frame at every ask, as the window does before it waits; the timings get a
  // third column, each line's time with its frame composed.
  bool compose = false;
};

// Runs the program under the script. Returns the exit code (0 when the program or the script
// ended; 1 on a failure such as missing fonts, with a message on err).
int runReplay(const Script& script, const ReplayOptions& options, std::ostream& err);

}  // namespace ventrask
