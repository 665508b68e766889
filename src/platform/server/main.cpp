// ventrask-server: the program for web browsers. Parses the command line, finds the data
// folder, listens, and serves until it is interrupted.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "api/data_services.h"
#include "domain/line_snapshot.h"
#include "platform/server/server.h"
#include "platform/server/server_command_line.h"

namespace {

namespace fs = std::filesystem;

bool holdsData(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "kincs.csv", ec);
}

// The installed data folder (beside the program, then where it was to be installed), else
// the sample in the source tree.
fs::path defaultDataFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = exe.parent_path().parent_path() / "share" / "ventrask";
    if (holdsData(beside)) return beside;
  }
  if (holdsData(VENTRASK_INSTALLED_DATA)) return VENTRASK_INSTALLED_DATA;
  return VENTRASK_SAMPLE_DATA;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ventrask;
  CommandLine c = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (c.action) {
    case CommandLine::Action::Help:
      std::cout << kServerUsage;
      return 0;
    case CommandLine::Action::Version:
      std::cout << "ventrask-server " VENTRASK_VERSION "\n";
      return 0;
    case CommandLine::Action::Bad:
      std::cerr << "ventrask-server: " << c.problem << '\n' << kServerUsage;
      return 2;
    case CommandLine::Action::Serve:
      break;
  }
  if (!c.haveDir) c.options.dir = defaultDataFolder();
  std::error_code ec;
  if (!fs::is_directory(c.options.dir, ec)) {
    std::cerr << "ventrask-server: " << c.options.dir.string() << " is not a folder\n";
    return 2;
  }
  c.options.dir = fs::absolute(c.options.dir, ec);

  // Blocks of 256 KiB and more (a session's frames, PNG buffers) are mapped on their own and
  // go back to the system when freed. glibc would otherwise raise this threshold after the
  // first large free, and serve later frames from the threads' arenas, which keep the busiest
  // size long after the sessions are gone.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);

  // The signals are waited for here, not handled: block them before any thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // The web API and the downloads share one snapshot of kincs.csv, read again when it changes.
  auto lines = std::make_shared<const LineSnapshotSource>(c.options.dir);
  std::string host = c.options.address.find(':') != std::string::npos
                         ? "[" + c.options.address + "]"
                         : c.options.address;
  // The addresses the API writes (germplasmPUI, the line pages) name the listening address and
  // base path, never a request's Host header.
  ApiSettings api;
  api.publicUrl = "http://" + host + ":" + std::to_string(c.options.port) + c.options.basePath + "/";
  DataServices data(lines, api);
  Server server(c.options, {&data}, std::cerr);
  std::string error;
  if (!server.start(error)) {
    std::cerr << "ventrask-server: " << error << '\n';
    return 1;
  }
  std::cerr << "ventrask-server: serving " << c.options.dir.string() << " at http://" << host
            << ":" << server.port() << c.options.basePath << "/" << std::endl;
  int sig = 0;
  sigwait(&signals, &sig);
  std::cerr << "ventrask-server: stopping" << std::endl;
  server.stop();
  return 0;
}
