// Connections start as HTTP: each request is read with a size limit and a time limit, then
// answered by the page, the session door or the data services. An upgrade of /session that
// passes refuseUpgrade becomes a Session: a Beast WebSocket on its own strand that reads the
// page's messages (at most 4 KiB kept of any), pushes inputs to its SessionChannel and writes
// what the channel holds, one message at a time. The program runs in its own thread with its
// own fonts, display, input and App; when it returns the channel is finished, the writer
// sends what is left, closes, and the session's slot is given back.
#include "platform/server/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <malloc.h>

#include <exception>
#include <list>

#include "app/app.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/program_end.h"
#include "main/program.h"
#include "platform/server/base_path.h"
#include "platform/server/page.h"
#include "platform/server/server_platform.h"
#include "platform/server/upgrade_origin.h"

namespace ventrask {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kBodyLimit = 1024 * 1024;
// A request's headers must arrive within kHeaderTimeout (a client that trickles them in, a
// byte at a time, loses its connection), the whole request within kHttpTimeout.
constexpr auto kHeaderTimeout = std::chrono::seconds(10);
constexpr auto kHttpTimeout = std::chrono::seconds(30);
// After an error answer, what the client still sends is read and dropped for this long, so
// that closing does not reset the connection before the client has read the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
// How long stop() waits for the last messages and closes to go out.
constexpr auto kStopFlush = std::chrono::milliseconds(1000);
// How long the last messages and the close may take once a session is over.
constexpr auto kCloseGrace = std::chrono::seconds(10);
// Frames beyond this close the connection; up to it, an over-long message gets an error reply.
constexpr std::size_t kFrameLimit = 1024 * 1024;
// The close codes the page tells apart.
constexpr std::uint16_t kCloseIdle = 4000;
constexpr std::uint16_t kCloseStopping = 4001;
constexpr std::uint16_t kCloseFailed = 4002;

constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;

std::string_view pathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

Response plainResponse(const Request& req, bhttp::status status, std::string_view text) {
  Response res{status, req.version()};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  res.body() = std::string(text) + "\n";
  return res;
}

}  // namespace

struct Server::Impl {
  Impl(Server& owner, ServerOptions o, std::vector<const http::Service*> s, std::ostream& l)
      : server(owner), options(std::move(o)), services(std::move(s)), log(l), acceptor(io) {}

  Server& server;
  const ServerOptions options;
  const std::vector<const http::Service*> services;
  std::ostream& log;
  std::mutex logMutex;

  net::io_context io;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;

  // Sessions whose program thread still runs, for stop().
  std::mutex sessionsMutex;
  std::condition_variable sessionsDone;
  std::list<std::weak_ptr<SessionChannel>> channels;
  // WebSocket connections not yet destroyed (their last messages and close may be going out).
  std::atomic<int> liveSessions{0};
  long nextSession = 1;
  bool stopping = false;

  void logLine(const std::string& line) {
    std::lock_guard lock(logMutex);
    log << "ventrask-server: " << line << '\n' << std::flush;
  }

  void accept();
  // The one check before an upgrade: a refusal to send, or none when the session may start
  // (then a session slot is taken).
  std::optional<Response> refuseUpgrade(const Request& req, const std::string& peer);
  // A 403 for an upgrade from a page of another site (upgrade_origin.h).
  std::optional<Response> refuseOrigin(const Request& req, const std::string& peer);
  // The request's path below the base path, or nothing when it lies outside.
  std::optional<std::string_view> localPath(const Request& req) const {
    return pathBelow(pathOf(req.target()), options.basePath);
  }
  // The answers that do not depend on the base path's contents: outside it, the base path
  // without its slash, and the health check.
  std::optional<Response> answerAtTheEdge(const Request& req) const;
  Response answer(const Request& req);
  void startSession(beast::tcp_stream stream, Request req, std::string peer);
  void runProgram(std::shared_ptr<SessionChannel> channel, long id, std::string peer);
};

namespace {

// One WebSocket session's network side.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(beast::tcp_stream stream, std::shared_ptr<SessionChannel> channel,
          std::chrono::seconds pingInterval, std::atomic<int>& live)
      : ws_(std::move(stream)),
        channel_(std::move(channel)),
        pingInterval_(pingInterval),
        stall_(ws_.get_executor()),
        live_(live) {
    ++live_;
  }
  ~Session() {
    // The session's network side goes last (its queued messages, its buffers): what the
    // program thread's trim could not return yet goes back now.
    channel_.reset();
    malloc_trim(0);
    --live_;
  }

  void start(Request req, std::function<void()> onOpen) {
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
    std::weak_ptr<Session> weak = weak_from_this();
    auto executor = ws_.get_executor();
    channel_->setWriterWakeup([weak, executor] {
      net::post(executor, [weak] {
        if (auto self = weak.lock()) self->writeNext();
      });
    });
    ws_.async_accept(req, [self = shared_from_this(), onOpen = std::move(onOpen)](beast::error_code ec) {
      self->accepted_ = true;
      if (ec) {
        self->channel_->close(SessionEnd::PeerClosed);
      } else {
        self->open_ = true;
        self->read();
        self->writeNext();
      }
      onOpen();
    });
  }

 private:
  void read() {
    ws_.async_read_some(buffer_, 4096, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onRead(ec);
    });
  }

  void onRead(beast::error_code ec) {
    if (ec) {
      open_ = false;
      channel_->close(ec == beast::error::timeout ? SessionEnd::PeerSilent : SessionEnd::PeerClosed);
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

  void handleMessage() {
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

  void writeNext() {
    if (!open_ && !accepted_ && channel_->over()) {
      // Stopped during the handshake: end it now rather than at its time limit.
      beast::get_lowest_layer(ws_).close();
      return;
    }
    if (!open_ || closing_) return;
    if (writing_) {
      // Stuck behind a page that stopped reading: once the program is done, the write gets
      // a deadline too.
      if (channel_->finished() && !deadline_) {
        deadline_ = true;
        beast::get_lowest_layer(ws_).expires_after(kCloseGrace);
      }
      return;
    }
    if (auto m = channel_->popOutgoing()) {
      writing_ = true;
      current_ = std::move(*m);
      ws_.binary(current_.binary);
      watchWrite();
      ws_.async_write(net::buffer(current_.bytes),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->writing_ = false;
                        self->current_ = {};
                        self->stall_.cancel();
                        if (ec) {
                          self->open_ = false;
                          self->channel_->close(SessionEnd::PeerClosed);
                          return;
                        }
                        self->writeNext();
                      });
      return;
    }
    if (!channel_->drained()) return;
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
  void watchWrite() {
    stall_.expires_after(2 * pingInterval_);
    stall_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || !self->writing_) return;
      self->channel_->close(SessionEnd::PeerBehind);
      self->open_ = false;
      beast::get_lowest_layer(self->ws_).close();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<SessionChannel> channel_;
  const std::chrono::seconds pingInterval_;
  net::steady_timer stall_;
  std::atomic<int>& live_;
  bool accepted_ = false;
  beast::flat_buffer buffer_{8192};
  std::string message_;
  bool overLong_ = false;
  bool open_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool deadline_ = false;
  Outgoing current_;
};

// A plain HTTP connection: requests in turn (keep-alive) until an upgrade or a close.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket socket, Server::Impl& server)
      : stream_(std::move(socket)), server_(server) {
    beast::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? "?" : ep.address().to_string() + ":" + std::to_string(ep.port());
  }

  void read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kHeaderTimeout);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               self->onHeader(ec);
                             });
  }

 private:
  void onHeader(beast::error_code ec) {
    if (ec || parser_->is_done()) return onRead(ec);
    stream_.expires_after(kHttpTimeout);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->onRead(ec);
                      });
  }

  void onRead(beast::error_code ec) {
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
      if (auto refusal = server_.refuseUpgrade(req, peer_)) {
        refusal->keep_alive(false);
        return write(std::move(*refusal), false);
      }
      stream_.expires_never();
      return server_.startSession(std::move(stream_), std::move(req), peer_);
    }
    Response res = server_.answer(req);
    res.keep_alive(req.keep_alive());
    write(std::move(res), req.method() == bhttp::verb::head);
  }

  // A response to HEAD keeps the length of what GET would send, and sends no body.
  void write(Response res, bool head) {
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

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (!lingering_) return;
    // The rest of a refused request is still coming: read it away for a little while.
    stream_.expires_after(kLingerTime);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(discard_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->drain();
                            });
  }

  beast::tcp_stream stream_;
  Server::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string peer_;
  bool lingering_ = false;
  std::array<char, 4096> discard_;
};

}  // namespace

void Server::Impl::accept() {
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) std::make_shared<HttpConnection>(std::move(socket), *this)->read();
    accept();
  });
}

std::optional<Response> Server::Impl::refuseUpgrade(const Request& req, const std::string& peer) {
  if (localPath(req) != std::string_view("/session"))
    return plainResponse(req, bhttp::status::not_found, "no WebSocket here");
  if (auto refusal = refuseOrigin(req, peer)) return refusal;
  int running = server.running_.load();
  for (;;) {
    if (running >= options.maxSessions) {
      logLine("refused a session for " + peer + ": " + std::to_string(running) +
              " running, the most allowed");
      Response res = plainResponse(req, bhttp::status::service_unavailable,
                                   "the server is busy: every session is in use");
      res.set(bhttp::field::retry_after, "30");
      return res;
    }
    if (server.running_.compare_exchange_weak(running, running + 1)) return std::nullopt;
  }
}

std::optional<Response> Server::Impl::refuseOrigin(const Request& req, const std::string& peer) {
  const std::string_view origin = req[bhttp::field::origin];
  if (originAllowed(origin, req[bhttp::field::host], options.allowedOrigins)) return std::nullopt;
  std::string shown(origin.substr(0, 100));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  logLine("refused a session for " + peer + ": its page is from " + shown +
          ", not from this server");
  return plainResponse(req, bhttp::status::forbidden,
                       "a page of another site may not open a session here");
}

std::optional<Response> Server::Impl::answerAtTheEdge(const Request& req) const {
  const std::optional<std::string_view> path = localPath(req);
  if (!path) return plainResponse(req, bhttp::status::not_found, "not found");
  if (path->empty()) {
    // "/ventrask" is the page's folder: the page's relative addresses need the slash.
    const std::string_view target = req.target();
    const auto q = target.find('?');
    Response res = plainResponse(req, bhttp::status::moved_permanently, "see " + options.basePath + "/");
    res.set(bhttp::field::location, options.basePath + "/" +
                                        std::string(q == std::string_view::npos ? "" : target.substr(q)));
    return res;
  }
  if (*path == "/healthz") {
    // For load balancers and service managers: the server answers, nothing more.
    Response res = plainResponse(req, bhttp::status::ok, "ok");
    res.set(bhttp::field::cache_control, "no-store");
    return res;
  }
  return std::nullopt;
}

Response Server::Impl::answer(const Request& req) {
  if (auto edge = answerAtTheEdge(req)) return std::move(*edge);
  const std::string_view target = req.target();
  const std::string_view path = *localPath(req);
  const bool getOrHead = req.method() == bhttp::verb::get || req.method() == bhttp::verb::head;
  if (const PageFile* file = pageFile(path)) {
    if (!getOrHead) return plainResponse(req, bhttp::status::method_not_allowed, "use GET");
    Response res{bhttp::status::ok, req.version()};
    res.set(bhttp::field::content_type, file->contentType);
    res.set(bhttp::field::cache_control, "no-cache");
    res.set("Content-Security-Policy", kContentSecurityPolicy);
    res.body() = std::string(file->body);
    return res;
  }
  if (path == "/session") {
    // Without an upgrade, /session says whether a session could start now (the page asks
    // when its WebSocket was refused, to tell a busy server from an unreachable one).
    if (server.running_.load() >= options.maxSessions)
      return plainResponse(req, bhttp::status::service_unavailable,
                           "the server is busy: every session is in use");
    Response res = plainResponse(req, bhttp::status::upgrade_required, "open a WebSocket here");
    res.set(bhttp::field::upgrade, "websocket");
    return res;
  }
  http::Request exchange;
  exchange.method = std::string(req.method_string());
  exchange.path = std::string(path);
  if (auto q = target.find('?'); q != std::string_view::npos)
    exchange.query = std::string(target.substr(q + 1));
  exchange.body = req.body();
  exchange.contentType = std::string(req[bhttp::field::content_type]);
  exchange.accept = std::string(req[bhttp::field::accept]);
  exchange.acceptEncoding = std::string(req[bhttp::field::accept_encoding]);
  exchange.ifNoneMatch = std::string(req[bhttp::field::if_none_match]);
  exchange.origin = "http://" + std::string(req[bhttp::field::host]);
  exchange.basePath = options.basePath;
  for (const http::Service* service : services) {
    std::optional<http::Response> answer;
    try {
      answer = service->handle(exchange);
    } catch (const std::exception& e) {
      logLine(std::string("a data service failed: ") + e.what());
      return plainResponse(req, bhttp::status::internal_server_error, "internal error");
    }
    if (!answer) continue;
    Response res{static_cast<bhttp::status>(answer->status), req.version()};
    if (!answer->contentType.empty()) res.set(bhttp::field::content_type, answer->contentType);
    for (const auto& [name, value] : answer->headers) res.set(name, value);
    res.body() = *answer->body;
    return res;
  }
  return plainResponse(req, bhttp::status::not_found, "not found");
}

void Server::Impl::startSession(beast::tcp_stream stream, Request req, std::string peer) {
  SessionChannel::Limits limits;
  limits.idleTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(options.idleTimeout);
  auto channel = std::make_shared<SessionChannel>(limits);
  long id = 0;
  {
    std::lock_guard lock(sessionsMutex);
    if (stopping) {
      server.running_.fetch_sub(1);
      return;
    }
    id = nextSession++;
    channels.remove_if([](const std::weak_ptr<SessionChannel>& c) { return c.expired(); });
    channels.push_back(channel);
  }
  auto session = std::make_shared<Session>(std::move(stream), channel, options.pingInterval,
                                          liveSessions);
  session->start(std::move(req), [this, channel, id, peer] {
    // The program starts once the upgrade is answered; a failed handshake ends it at once.
    std::thread([this, channel, id, peer] { runProgram(channel, id, peer); }).detach();
  });
}

void Server::Impl::runProgram(std::shared_ptr<SessionChannel> channel, long id, std::string peer) {
  const auto started = std::chrono::steady_clock::now();
  logLine("session " + std::to_string(id) + " started for " + peer + " (" +
          std::to_string(server.running_.load()) + " running)");
  long inputs = 0;
  SessionEnd end = SessionEnd::ProgramEnded;
  if (channel->over()) {
    // The handshake failed: no program to run.
    end = SessionEnd::PeerClosed;
  } else {
    std::string error;
    std::unique_ptr<Fonts> fonts = Fonts::create(error);
    if (!fonts) {
      logLine("session " + std::to_string(id) + ": " + error);
      channel->send(wire::errorMessage("the server cannot start the program"), false);
      end = SessionEnd::Failed;
    } else {
      Display display(*fonts);
      ServerPlatform platform(display, *channel);
      Input input(platform);
      auto app = std::make_unique<App>(display, input, options.dir);
      try {
        ventrask::runProgram(*app);
      } catch (const ProgramEnd&) {
      } catch (const std::exception& e) {
        logLine("session " + std::to_string(id) + ": the program failed: " + e.what());
        end = SessionEnd::Failed;
      }
      inputs = platform.consumed();
    }
  }
  // Everything the program held is freed by now; hand the free pages back to the system,
  // so a server whose sessions come and go does not keep its busiest size.
  malloc_trim(0);
  if (!channel->over() && end == SessionEnd::ProgramEnded) channel->send(wire::endMessage(), false);
  channel->finish(end);
  end = channel->end();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - started).count();
  logLine("session " + std::to_string(id) + " ended: " + describe(end) + ", " +
          std::to_string(inputs) + " inputs in " + std::to_string(seconds) + " s (" +
          std::to_string(server.running_.load() - 1) + " running)");
  // The slot is given back last: once stop() sees none running, this thread touches nothing.
  std::lock_guard lock(sessionsMutex);
  server.running_.fetch_sub(1);
  sessionsDone.notify_all();
}

Server::Server(ServerOptions options, std::vector<const http::Service*> services, std::ostream& log)
    : impl_(std::make_unique<Impl>(*this, std::move(options), std::move(services), log)) {}

Server::~Server() {
  stop();
}

bool Server::start(std::string& error) {
  beast::error_code ec;
  auto address = net::ip::make_address(impl_->options.address, ec);
  if (ec) {
    error = "not an address: " + impl_->options.address;
    return false;
  }
  tcp::endpoint endpoint(address, impl_->options.port);
  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + impl_->options.address + ":" +
            std::to_string(impl_->options.port) + ": " + ec.message();
    return false;
  }
  port_ = acceptor.local_endpoint().port();
  impl_->work.emplace(impl_->io.get_executor());
  impl_->accept();
  for (int i = 0; i < std::max(1, impl_->options.networkThreads); ++i)
    impl_->threads.emplace_back([this] { impl_->io.run(); });
  return true;
}

void Server::stop() {
  if (!impl_ || impl_->threads.empty()) return;
  net::post(impl_->io, [this] {
    beast::error_code ec;
    impl_->acceptor.close(ec);
  });
  {
    std::unique_lock lock(impl_->sessionsMutex);
    impl_->stopping = true;
    // Every open page is told that its session ended, then the program is unwound.
    for (auto& weak : impl_->channels) {
      if (auto channel = weak.lock()) {
        if (!channel->over()) channel->reply(wire::endMessage());
        channel->close(SessionEnd::ServerStopping);
      }
    }
    impl_->sessionsDone.wait(lock, [this] { return running_.load() == 0; });
    impl_->channels.clear();
  }
  // Let the sessions' last messages and closes go out before the threads stop, but do not
  // wait for a page that reads nothing.
  const auto deadline = std::chrono::steady_clock::now() + kStopFlush;
  impl_->work.reset();
  while (impl_->liveSessions.load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  impl_->io.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace ventrask
