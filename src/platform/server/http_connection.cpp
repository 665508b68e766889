#include "platform/server/http_connection.h"

#include "platform/server/request_rules.h"

namespace ventrask {

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kBodyLimit = 1024 * 1024;
// After an error answer, what the client still sends is read and dropped for this long, so
// that closing does not reset the connection before the client has read the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);

}  // namespace

HttpConnection::HttpConnection(tcp::socket socket, HttpRequests& requests, WriteBudget& budget,
                               ConnectionTicket ticket)
    : stream_(std::move(socket)), requests_(requests), budget_(budget), ticket_(std::move(ticket)) {
  beast::error_code ec;
  auto ep = stream_.socket().remote_endpoint(ec);
  peer_ = ec ? "?" : ep.address().to_string() + ":" + std::to_string(ep.port());
}

HttpConnection::~HttpConnection() {
  budget_.refund(charged_);
}

void HttpConnection::read() {
  if (ticket_ && !closerSet_) {
    // Only a weak hold: the limits call it under their lock, and must never end the
    // connection's life there.
    closerSet_ = true;
    ticket_->setCloser([weak = weak_from_this(), executor = stream_.get_executor()] {
      net::post(executor, [weak] {
        auto self = weak.lock();
        if (!self || !self->ticket_ || !self->waiting_) return;
        beast::error_code ec;
        self->stream_.socket().close(ec);
      });
    });
  }
  waiting_ = true;
  if (ticket_) ticket_->setIdle(true);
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
  waiting_ = false;
  if (ticket_) ticket_->setIdle(false);
  if (!ec) {
    if (auto refusal = refuseFraming(parser_->get())) {
      // The body's length is in doubt: nothing more is read as a request.
      lingering_ = true;
      return write(toAnswer(std::move(*refusal)), false);
    }
  }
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
    return write(toAnswer(std::move(res)), false);
  }
  Request req = parser_->release();
  if (!toOriginForm(req)) {
    lingering_ = true;
    Response res = plainResponse(req, bhttp::status::bad_request, "bad request target");
    res.keep_alive(false);
    return write(toAnswer(std::move(res)), false);
  }
  if (websocket::is_upgrade(req)) {
    if (auto refusal = requests_.refuseUpgrade(req, peer_, ticket_.get())) {
      refusal->keep_alive(false);
      return write(toAnswer(std::move(*refusal)), false);
    }
    stream_.expires_never();
    return requests_.startSession(std::move(stream_), std::move(req), peer_, std::move(ticket_));
  }
  const bool keepAlive = req.keep_alive(), head = req.method() == bhttp::verb::head;
  requests_.answer(std::move(req), peer_, ticket_.get(), [self = shared_from_this(), keepAlive, head](Answer res) {
    // Charged as soon as it is built, so that answers built at once cannot all pass a budget
    // none of them is charged to yet; then back on the connection's strand.
    const std::size_t charge = chargeOf(res);
    self->budget_.charge(charge);
    net::post(self->stream_.get_executor(), [self, keepAlive, head, charge, res = std::move(res)]() mutable {
      res.keep_alive(keepAlive);
      self->write(std::move(res), head, charge);
    });
  });
}

std::size_t HttpConnection::chargeOf(const Answer& res) {
  // A body shared with the data services' kept answers is charged too: the cache may drop
  // it while the connection still holds it.
  return SharedBody::size(res.body());
}

// A response to HEAD keeps the length of what GET would send, and sends no body.
void HttpConnection::write(Answer res, bool head, std::optional<std::size_t> charged) {
  res.set(bhttp::field::server, "ventrask-server");
  res.set("X-Content-Type-Options", "nosniff");
  if (head) {
    res.content_length(SharedBody::size(res.body()));
    res.body() = nullptr;
  } else {
    res.prepare_payload();
  }
  if (charged) {
    charged_ = *charged;
  } else {
    charged_ = chargeOf(res);
    budget_.charge(charged_);
  }
  auto shared = std::make_shared<Answer>(std::move(res));
  stream_.expires_after(kHttpTimeout);
  bhttp::async_write(stream_, *shared,
                     [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
                       self->budget_.refund(self->charged_);
                       self->charged_ = 0;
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
