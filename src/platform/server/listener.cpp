/*
 * Runs one accept at a time: each completed accept either starts the next or, when descriptors run
 * out, leaves that to a timer. Handlers capture a bare this, so the listener must outlive whatever
 * is still queued on its strand.
 */
#include "platform/server/listener.h"

#include <algorithm>
#include <cerrno>

namespace ventrask {

Listener::Listener(net::io_context& io, OnSocket onSocket, std::function<void()> onExhausted)
    : io_(io),
      onSocket_(std::move(onSocket)),
      onExhausted_(std::move(onExhausted)),
      strand_(net::make_strand(io)),
      acceptor_(strand_),
      retry_(strand_) {}

bool Listener::listen(const tcp::endpoint& endpoint, std::string& error) {
  beast::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // Read back from the socket, so that asking for port 0 yields the port the system chose.
  port_ = acceptor_.local_endpoint().port();
  return true;
}

void Listener::start() {
  net::post(strand_, [this] { accept(); });
}

void Listener::close() {
  net::post(strand_, [this] {
    beast::error_code ec;
    acceptor_.close(ec);
    retry_.cancel();
  });
}

void Listener::accept() {
  // Each connection gets a strand of its own; this handler runs on the acceptor's.
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    // The second test catches an accept that had already succeeded when close ran, and so carries
    // no abort error.
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec == net::error::no_descriptors || ec.value() == ENFILE) return backOff();
    backoff_ = std::chrono::milliseconds(0);
    if (!ec) onSocket_(std::move(socket));
    accept();
  });
}

void Listener::backOff() {
  onExhausted_();
  // Doubling from 0 is lifted to 10 ms, then 20, 40 and so on to 640 and 1000; an accept that ends
  // otherwise resets it.
  backoff_ = std::clamp(backoff_ * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
  retry_.expires_after(backoff_);
  retry_.async_wait([this](beast::error_code ec) {
    if (ec || !acceptor_.is_open()) return;
    accept();
  });
}

}  // namespace ventrask
