// The server's options and the command line of ventrask-server that sets them:
//   ventrask-server [--dir DIR] [--listen ADDR:PORT] [--max-sessions N] [--idle-timeout SECONDS]
//                   [--base-path PATH] [--allowed-origin URL]... [--ping-interval SECONDS]
//                   [--resume-timeout SECONDS] [--instance NAME]
//                   [--allowed-host NAME]... [--public-url URL] [--max-connections N]
//                   [--max-sessions-per-address N] [--trusted-proxy ADDR]... [--data-threads N]
//                   [--memory-limit BYTES]
// plus --help and --version (kServerUsage says each).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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
  // The threads that answer the data services' requests (the network threads never do).
  int dataThreads = 2;
  // Pages of these origins (normal form, see upgrade_origin.h) may open sessions besides the
  // pages of the host the server is reached at.
  std::vector<std::string> allowedOrigins;
  // A session that sends nothing for one interval is pinged; one that sends nothing (not
  // even the answer) for two, or takes none of a message for two, is ended.
  std::chrono::seconds pingInterval{15};
  // The sub-path it is mounted under behind a proxy: "" or "/ventrask" (see base_path.h).
  std::string basePath;
  // The host names it answers for besides the listen address's and the loopback names
  // (host_names.h), in lower case.
  std::vector<std::string> allowedHosts;
  // Where users reach it ("https://ventrask.example.org/ventrask", no slash at the end), or
  // "": its host is answered for, its origin may open sessions, and the data services name
  // their links with it.
  std::string publicUrl;
  // Connections at once (0: the descriptor limit less room for the rest, see
  // defaultMaxConnections), and sessions per client address (the loopback and the trusted
  // proxies exempt; a trusted proxy's clients by its X-Forwarded-For).
  int maxConnections = 0;
  int maxSessionsPerAddress = 8;
  std::vector<std::string> trustedProxies;
  // Starts every session token (NAME.), so that a proxy in front of several instances sends
  // a resume to the instance that holds the session: "" or 1 to 16 of [a-z0-9-].
  std::string instance;
  // The memory the sessions may take, in bytes (memory_budget.h); 0: defaultMemoryLimit().
  std::uint64_t memoryLimit = 0;
};

// A quarter of the machine's memory (MemTotal in /proc/meminfo, or the cgroup's memory.max
// when that is smaller; read once), or 1 GiB when neither can be read.
std::uint64_t defaultMemoryLimit();

// A number of bytes with an optional K, M, G or T suffix (powers of 1024; "KiB", "MB" and
// the like are taken too); none for anything else.
std::optional<std::uint64_t> parseByteSize(std::string_view text);

// The descriptor limit (RLIMIT_NOFILE) less 64 and 4 per session, at least 16.
int defaultMaxConnections(int maxSessions);

// The normal form of a --public-url value: http or https, a host, an optional port and a
// plain path; none for anything else (a query, a user, another scheme).
std::optional<std::string> normalPublicUrl(std::string_view text);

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
