#include "platform/server/http_connection.h"

namespace ventrask {

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kBodyLimit = 1024 * 1024;
// After an error answer, what the client still sends is read and dropped for this long, so
// that closing does not reset the connection before the client has read the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);

}  // namespace

HttpConnection::HttpConnection(tcp::socket socket, HttpRequests& requests)
    : stream_(std::move(socket)), requests_(requests) {
  beast::error_code ec;
  auto ep = stream_.socket().remote_endpoint(ec);
  peer_ = ec ? "?" : ep.address().to_string() + ":" + std::to_string(ep.port());
}

void HttpConnection::read() {
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(kBodyLimit);
  stream_.expires_after(kHeaderTimeout);
  bhttp::async_read_header(stream_, buffer_, *parser_,
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->onHeader(ec);
                           });
}

void HttpConnection::onHeader(beast::error_code ec) {
  if (ec || parser_->is_done()) return onRead(ec);
  stream_.expires_after(kHttpTimeout);
  bhttp::async_read(stream_, buffer_, *parser_,
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->onRead(ec);
                    });
}

void HttpConnection::onRead(beast::error_code ec) {
  if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout) return close();
  if (ec) {
    // A request that breaks the limits or the grammar gets a plain answer and the door.
    Request dummy;
    dummy.version(11);
    Response res = ec == bhttp::error::header_limit
        ? plainResponse(dummy, bhttp::status::request_header_fields_too_large,
                        "the request's headers are longer than 16384 bytes")
        : ec == bhttp::error::body_limit
        ? plainResponse(dummy, bhttp::status::payload_too_large,
                        "the request's body is longer than 1048576 bytes")
        : plainResponse(dummy, bhttp::status::bad_request, "bad request");
    res.keep_alive(false);
    lingering_ = true;
    return write(std::move(res), false);
  }
  Request req = parser_->release();
  if (websocket::is_upgrade(req)) {
    if (auto refusal = requests_.refuseUpgrade(req, peer_)) {
      refusal->keep_alive(false);
      return write(std::move(*refusal), false);
    }
    stream_.expires_never();
    return requests_.startSession(std::move(stream_), std::move(req), peer_);
  }
  Response res = requests_.answer(req);
  res.keep_alive(req.keep_alive());
  write(std::move(res), req.method() == bhttp::verb::head);
}

// A response to HEAD keeps the length of what GET would send, and sends no body.
void HttpConnection::write(Response res, bool head) {
  res.set(bhttp::field::server, "ventrask-server");
  res.set("X-Content-Type-Options", "nosniff");
  if (head) {
    res.content_length(res.body().size());
    res.body().clear();
  } else {
    res.prepare_payload();
  }
  auto shared = std::make_shared<Response>(std::move(res));
  stream_.expires_after(kHttpTimeout);
  bhttp::async_write(stream_, *shared,
                     [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
                       if (ec || !shared->keep_alive()) return self->close();
                       self->read();
                     });
}

void HttpConnection::close() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (!lingering_) return;
  // The rest of a refused request is still coming: read it away for a little while.
  stream_.expires_after(kLingerTime);
  drain();
}

void HttpConnection::drain() {
  stream_.async_read_some(net::buffer(discard_),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (!ec) self->drain();
                          });
}

}  // namespace ventrask
