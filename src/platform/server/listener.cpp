#include "platform/server/listener.h"

namespace ventrask {

Listener::Listener(net::io_context& io, OnSocket onSocket)
    : io_(io), onSocket_(std::move(onSocket)), strand_(net::make_strand(io)), acceptor_(strand_) {}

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
  });
}

void Listener::accept() {
  // Each connection gets a strand of its own; this handler runs on the acceptor's.
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) onSocket_(std::move(socket));
    accept();
  });
}

}  // namespace ventrask
