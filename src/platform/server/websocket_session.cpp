#include "platform/server/websocket_session.h"

#include <malloc.h>

namespace ventrask {

namespace {

// How long the last messages and the close may take once a session is over.
constexpr auto kCloseGrace = std::chrono::seconds(10);
// Frames beyond this close the connection; up to it, an over-long message gets an error reply.
constexpr std::size_t kFrameLimit = 1024 * 1024;
// The close codes the page tells apart.
constexpr std::uint16_t kCloseIdle = 4000;
constexpr std::uint16_t kCloseStopping = 4001;
constexpr std::uint16_t kCloseFailed = 4002;
constexpr std::uint16_t kCloseMoved = 4003;
// From the page: its session is not to be resumed.
constexpr std::uint16_t kCloseLeaving = 4100;

}  // namespace

WebSocketSession::WebSocketSession(SessionStream stream, std::shared_ptr<SessionChannel> channel,
                                   std::chrono::seconds pingInterval, std::atomic<int>& live,
                                   ConnectionTicket ticket)
    : ws_(std::move(stream)),
      channel_(std::move(channel)),
      pingInterval_(pingInterval),
      stall_(ws_.get_executor()),
      live_(live),
      ticket_(std::move(ticket)) {
  ++live_;
}

WebSocketSession::~WebSocketSession() {
  // The session's network side goes last (its queued messages, its buffers): what the
  // program thread's trim could not return yet goes back now. Not when the server stops:
  // the process is ending, and a trim per session makes every core flush its TLB.
  const bool stopping = channel_->end() == SessionEnd::ServerStopping;
  channel_.reset();
  if (!stopping) malloc_trim(0);
  --live_;
}

void WebSocketSession::start(Request req, std::function<void(bool tookOver)> onOpen,
                             std::function<void()> onDetached) {
  onDetached_ = std::move(onDetached);
  // The handshake has its limit. A page that sends nothing for one ping interval is pinged,
  // and one that then answers nothing within another is gone; an idle user is the
  // session's own idle timeout, not the socket's.
  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = kHttpTimeout;
  limits.idle_timeout = 2 * pingInterval_;
  limits.keep_alive_pings = true;
  ws_.set_option(limits);
  ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
    res.set(bhttp::field::server, "ventrask-server");
  }));
  ws_.read_message_max(kFrameLimit);
  ws_.auto_fragment(false);
  std::weak_ptr<WebSocketSession> weak = weak_from_this();
  auto executor = ws_.get_executor();
  bool tookOver = false;
  generation_ = channel_->attach(
      [weak, executor] {
        net::post(executor, [weak] {
          if (auto self = weak.lock()) self->writeNext();
        });
      },
      tookOver);
  ws_.async_accept(req, [self = shared_from_this(), onOpen = std::move(onOpen),
                         tookOver](beast::error_code ec) {
    self->accepted_ = true;
    if (ec) {
      // A new session has nothing to resume; a resumed one waits for its page again.
      if (self->generation_ == 1) self->channel_->close(SessionEnd::PeerClosed);
      else self->gone(SessionEnd::PeerClosed);
    } else {
      self->open_ = true;
      self->read();
      self->writeNext();
    }
    onOpen(tookOver);
  });
}

void WebSocketSession::read() {
  ws_.async_read_some(buffer_, 4096, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->onRead(ec);
  });
}

void WebSocketSession::onRead(beast::error_code ec) {
  if (ec) {
    open_ = false;
    if (ec == websocket::error::closed && ws_.reason().code == kCloseLeaving &&
        channel_->current(generation_))
      return channel_->close(SessionEnd::PeerClosed);
    gone(ec == beast::error::timeout ? SessionEnd::PeerSilent : SessionEnd::PeerClosed);
    return;
  }
  if (!overLong_) {
    if (message_.size() + buffer_.size() > wire::kMaxMessageBytes) {
      overLong_ = true;
      message_.clear();
      message_.shrink_to_fit();
    } else {
      message_.append(beast::buffers_to_string(buffer_.data()));
    }
  }
  buffer_.consume(buffer_.size());
  if (ws_.is_message_done()) {
    handleMessage();
    message_.clear();
    overLong_ = false;
  }
  read();
}

void WebSocketSession::gone(SessionEnd why) {
  if (channel_->detach(generation_, why) && onDetached_) onDetached_();
}

void WebSocketSession::superseded() {
  closing_ = true;
  current_ = Outgoing{wire::movedMessage(), false};
  writing_ = true;
  ws_.binary(false);
  beast::get_lowest_layer(ws_).expires_after(kCloseGrace);
  ws_.async_write(net::buffer(current_.bytes), [self = shared_from_this()](beast::error_code ec,
                                                                           std::size_t) {
    self->writing_ = false;
    if (ec) return;
    self->ws_.async_close(
        websocket::close_reason(websocket::close_code(kCloseMoved), "moved to another tab"),
        [self](beast::error_code) { self->open_ = false; });
  });
}

void WebSocketSession::handleMessage() {
  // A socket whose session moved on feeds it nothing.
  if (!channel_->current(generation_)) return;
  if (overLong_) return channel_->reply(wire::errorMessage("message longer than 4096 bytes"));
  if (!ws_.got_text()) return channel_->reply(wire::errorMessage("binary messages are not taken"));
  wire::Message m = wire::parseMessage(message_);
  if (auto* refusal = std::get_if<wire::Refusal>(&m))
    return channel_->reply(wire::errorMessage(refusal->message));
  PageInput input = std::holds_alternative<wire::Key>(m)     ? PageInput(std::get<wire::Key>(m))
                    : std::holds_alternative<wire::Click>(m) ? PageInput(std::get<wire::Click>(m))
                                                             : PageInput(std::get<wire::Viewport>(m));
  if (!channel_->pushInput(std::move(input)) && !channel_->over())
    channel_->reply(wire::errorMessage("too many inputs waiting; this one was dropped"));
}

void WebSocketSession::writeNext() {
  if (!open_ && !accepted_ && channel_->over()) {
    // Stopped during the handshake: end it now rather than at its time limit.
    beast::get_lowest_layer(ws_).close();
    return;
  }
  if (!open_ || closing_) return;
  if (!writing_ && !channel_->current(generation_)) return superseded();
  if (writing_) {
    // Stuck behind a page that stopped reading: once the program is done, the write gets
    // a deadline too.
    if (channel_->finished() && !deadline_) {
      deadline_ = true;
      beast::get_lowest_layer(ws_).expires_after(kCloseGrace);
    }
    return;
  }
  if (auto m = channel_->popOutgoing(generation_)) {
    writing_ = true;
    current_ = std::move(*m);
    ws_.binary(current_.binary);
    watchWrite();
    ws_.async_write(net::buffer(current_.bytes),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->writing_ = false;
                      // Its buffer goes back for the program's next messages.
                      self->channel_->recycle(std::move(self->current_.bytes));
                      self->current_ = {};
                      self->stall_.cancel();
                      if (ec) {
                        self->open_ = false;
                        self->gone(SessionEnd::PeerClosed);
                        return;
                      }
                      self->writeNext();
                    });
    return;
  }
  if (!channel_->drained() || !channel_->current(generation_)) return;
  closing_ = true;
  // A page that reads nothing any more gets a little while for the close, then the socket
  // is shut.
  beast::get_lowest_layer(ws_).expires_after(kCloseGrace);
  websocket::close_reason why(websocket::close_code::normal);
  switch (channel_->end()) {
    case SessionEnd::IdleTimeout:
      why = websocket::close_reason(websocket::close_code(kCloseIdle), "idle timeout");
      break;
    case SessionEnd::ServerStopping:
      why = websocket::close_reason(websocket::close_code(kCloseStopping), "the server stopped");
      break;
    case SessionEnd::Failed:
      why = websocket::close_reason(websocket::close_code(kCloseFailed), "the program failed");
      break;
    default:
      break;
  }
  ws_.async_close(why, [self = shared_from_this()](beast::error_code) { self->open_ = false; });
}

// A page that takes none of a message for two ping intervals is too far behind: its
// session is ended and the socket closed, rather than buffering frames for it.
void WebSocketSession::watchWrite() {
  stall_.expires_after(2 * pingInterval_);
  stall_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->writing_) return;
    self->gone(SessionEnd::PeerBehind);
    self->open_ = false;
    beast::get_lowest_layer(self->ws_).close();
  });
}

}  // namespace ventrask
