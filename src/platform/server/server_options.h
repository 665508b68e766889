// The command line of ventrask-server:
//   ventrask-server [--dir DIR] [--listen ADDR:PORT] [--max-sessions N] [--idle-timeout SECONDS]
//                   [--base-path PATH]
// plus --help and --version.
#pragma once

#include <string>
#include <vector>

#include "platform/server/server.h"

namespace ventrask {

struct CommandLine {
  enum class Action { Serve, Help, Version, Bad };
  Action action = Action::Serve;
  ServerOptions options;
  bool haveDir = false;
  std::string problem;  // Bad: what is wrong, one line
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

extern const char* const kServerUsage;

}  // namespace ventrask
