// ventrask-server's core: an HTTP listener (Boost.Beast over Boost.Asio, a few network
// threads) that serves the page, upgrades /session to a WebSocket that runs one session of
// the program in its own thread, and hands every other request to the data services in
// turn. The pieces, one file each: listener, http_connection, session_door (the checks
// before anything answers), http_answers, websocket_session, program_thread, session_slots.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api/http_exchange.h"
#include "platform/server/server_command_line.h"

namespace ventrask {

// Places where tests widen a race or inject a failure; empty in the program.
struct ServerHooks {
  std::function<void()> beforeSessionEnters;  // between the session door and the session
  std::function<void()> beforeProgramThread;  // may throw what a failed std::thread throws
};

class Server {
 public:
  // log receives one line per session start, end and refusal (and the listening address).
  Server(ServerOptions options, std::vector<const http::Service*> services, std::ostream& log,
         ServerHooks hooks = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts serving; false with a one-line reason when it cannot listen.
  bool start(std::string& error);
  // The port it listens on (the chosen one when options.port was 0).
  std::uint16_t port() const { return port_; }
  // Ends every session, waits for their programs to unwind (at most about a second; a log
  // line names those that did not), lets the last messages go out, and stops the network
  // threads: within 2 s.
  void stop();

  int runningSessions() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

}  // namespace ventrask
