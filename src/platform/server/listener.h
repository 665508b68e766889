// The listening socket: accepts connections and hands each new socket to onSocket, which
// knows what to do with it; the listener knows nothing of HTTP or sessions. The acceptor and
// its handler run on one strand, and close() is posted there, so a close never races a
// re-armed accept. Out of descriptors (EMFILE, ENFILE), it calls onExhausted (which frees
// one if it can) and waits on a timer, backing off from 10 ms to 1 s, rather than spin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/server/http_message.h"

namespace ventrask {

class Listener {
 public:
  using OnSocket = std::function<void(tcp::socket)>;
  Listener(net::io_context& io, OnSocket onSocket, std::function<void()> onExhausted);

  // Binds and listens; false with a one-line reason.
  bool listen(const tcp::endpoint& endpoint, std::string& error);
  std::uint16_t port() const { return port_; }
  // Starts accepting (call once the network threads may run).
  void start();
  // Stops accepting; safe from any thread.
  void close();

 private:
  void accept();
  void backOff();

  net::io_context& io_;
  OnSocket onSocket_;
  std::function<void()> onExhausted_;
  net::strand<net::io_context::executor_type> strand_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  std::chrono::milliseconds backoff_{0};
  std::uint16_t port_ = 0;
};

}  // namespace ventrask
