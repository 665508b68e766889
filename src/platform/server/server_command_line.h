// The server's options and the command line of ventrask-server that sets them:
//   ventrask-server [--dir DIR] [--listen ADDR:PORT] [--max-sessions N] [--idle-timeout SECONDS]
//                   [--base-path PATH] [--allowed-origin URL]... [--ping-interval SECONDS]
//                   [--resume-timeout SECONDS] [--instance NAME]
// plus --help and --version (kServerUsage says each).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ventrask {

struct ServerOptions {
  std::filesystem::path dir;        // the data folder (kincs.csv, glu.txt)
  std::string address = "127.0.0.1";
  std::uint16_t port = 8080;        // 0: any free port (see Server::port)
  int maxSessions = 64;
  std::chrono::seconds idleTimeout{1800};
  // A session whose socket closed is kept this long for its page to resume it; 0: it ends.
  std::chrono::seconds resumeTimeout{120};
  int networkThreads = 2;
  // Pages of these origins (normal form, see upgrade_origin.h) may open sessions besides the
  // pages of the host the server is reached at.
  std::vector<std::string> allowedOrigins;
  // A session that sends nothing for one interval is pinged; one that sends nothing (not
  // even the answer) for two, or takes none of a message for two, is ended.
  std::chrono::seconds pingInterval{15};
  // The sub-path it is mounted under behind a proxy: "" or "/ventrask" (see base_path.h).
  std::string basePath;
  // Starts every session token (NAME.), so that a proxy in front of several instances sends
  // a resume to the instance that holds the session: "" or 1 to 16 of [a-z0-9-].
  std::string instance;
};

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
