// ventrask-server's core: an HTTP listener (Boost.Beast over Boost.Asio, a few network
// threads) that serves the page, upgrades /session to a WebSocket that runs one session of
// the program in its own thread, and hands every other request to the data services in
// turn. Every upgrade passes one check (Server::refuseUpgrade) before it is accepted.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/http_exchange.h"
#include "platform/server/session_channel.h"

namespace ventrask {

struct ServerOptions {
  std::filesystem::path dir;        // the data folder (kincs.csv, glu.txt)
  std::string address = "127.0.0.1";
  std::uint16_t port = 8080;        // 0: any free port (see Server::port)
  int maxSessions = 64;
  std::chrono::seconds idleTimeout{1800};
  int networkThreads = 2;
  // Pages of these origins (normal form, see upgrade_origin.h) may open sessions besides the
  // pages of the host the server is reached at.
  std::vector<std::string> allowedOrigins;
  // A session that sends nothing for one interval is pinged; one that sends nothing (not
  // even the answer) for two, or takes none of a message for two, is ended.
  std::chrono::seconds pingInterval{15};
  // The sub-path it is mounted under behind a proxy: "" or "/ventrask" (see base_path.h).
  std::string basePath;
};

class Server {
 public:
  // log receives one line per session start, end and refusal (and the listening address).
  Server(ServerOptions options, std::vector<const http::Service*> services, std::ostream& log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts serving; false with a one-line reason when it cannot listen.
  bool start(std::string& error);
  // The port it listens on (the chosen one when options.port was 0).
  std::uint16_t port() const { return port_; }
  // Ends every session, waits for their programs to unwind, and stops the network threads.
  void stop();

  int runningSessions() const { return running_.load(); }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  std::atomic<int> running_{0};
};

}  // namespace ventrask
