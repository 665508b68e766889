// The server's assembly, as in Beast's chat-multi example: a Listener hands each socket to a
// new HttpConnection; a connection asks this server what a request means (the edge and the
// session door, then the page or the data services), and an upgrade the door lets in becomes
// a WebSocketSession on the connection's strand plus a program thread, meeting in their
// SessionChannel. start() and stop() own the network threads.
#include "platform/server/server.h"

#include <thread>

#include "platform/server/http_answers.h"
#include "platform/server/http_connection.h"
#include "platform/server/listener.h"
#include "platform/server/program_thread.h"
#include "platform/server/session_door.h"
#include "platform/server/session_slots.h"
#include "platform/server/websocket_session.h"

namespace ventrask {

namespace {

// How long stop() waits for the last messages and closes to go out.
constexpr auto kStopFlush = std::chrono::milliseconds(1000);

}  // namespace

// Members in the order they are needed: what the network threads use is declared before the
// io_context, so that handlers destroyed with it find it still there.
struct Server::Impl final : HttpRequests {
  Impl(ServerOptions o, std::vector<const http::Service*> services, std::ostream& out)
      : options(std::move(o)),
        log(out),
        slots(options.maxSessions),
        door(options, slots, log),
        answers(options, std::move(services), door, slots, log),
        programs(options.dir, slots, log),
        listener(io, [this](tcp::socket socket) {
          std::make_shared<HttpConnection>(std::move(socket), *this)->read();
        }) {}

  std::optional<Response> refuseUpgrade(Request& req, const std::string& peer) override {
    return door.refuseUpgrade(req, peer);
  }
  Response answer(const Request& req) override { return answers.answer(req); }
  void startSession(beast::tcp_stream stream, Request req, std::string peer) override;
  // The log line of session id's socket going while the session waits for its page.
  std::function<void()> detachedLine(long id);

  const ServerOptions options;
  ServerLog log;
  SessionSlots slots;
  SessionDoor door;
  HttpAnswers answers;
  ProgramThreads programs;
  // WebSocket connections not yet destroyed (their last messages and close may be going out).
  std::atomic<int> liveSessions{0};

  net::io_context io;
  Listener listener;
  std::vector<std::thread> threads;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
};

std::function<void()> Server::Impl::detachedLine(long id) {
  return [this, id] {
    log.line("session " + std::to_string(id) + " detached: kept " +
             std::to_string(options.resumeTimeout.count()) + " s for its page to resume it");
  };
}

void Server::Impl::startSession(beast::tcp_stream stream, Request req, std::string peer) {
  if (const std::string_view token = SessionDoor::tokenOf(req); !token.empty()) {
    if (auto found = slots.find(token)) {
      auto session = std::make_shared<WebSocketSession>(std::move(stream), found->channel,
                                                        options.pingInterval, liveSessions);
      const long id = found->id;
      session->start(
          std::move(req),
          [this, id, peer](bool tookOver) {
            log.line("session " + std::to_string(id) + (tookOver ? " taken over by " : " resumed by ") +
                     peer + (tookOver ? " (the earlier page was told)" : ""));
          },
          detachedLine(id));
      return;
    }
    // It ended between the door and here: a new session, when there is room for one.
    int running = 0;
    if (!slots.take(running)) return;
  }
  const std::optional<std::string> token = SessionSlots::newToken(options.instance);
  if (!token) {
    log.line("refused a session for " + peer + ": the system gave no random bytes for its token");
    slots.giveBack();
    return;
  }
  SessionChannel::Limits limits;
  limits.idleTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(options.idleTimeout);
  limits.resumeTimeout =
      std::chrono::duration_cast<std::chrono::milliseconds>(options.resumeTimeout);
  auto channel = std::make_shared<SessionChannel>(limits, *token);
  const long id = slots.enter(channel);
  if (id == 0) return;  // stopping: the slot was given back
  auto session = std::make_shared<WebSocketSession>(std::move(stream), channel,
                                                    options.pingInterval, liveSessions);
  session->start(
      std::move(req),
      [this, channel, id, peer](bool) {
        // The program starts once the upgrade is answered; a failed handshake ends it at once.
        programs.start(channel, id, peer);
      },
      detachedLine(id));
}

Server::Server(ServerOptions options, std::vector<const http::Service*> services, std::ostream& log)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(services), log)) {}

Server::~Server() {
  stop();
}

int Server::runningSessions() const {
  return impl_->slots.running();
}

bool Server::start(std::string& error) {
  beast::error_code ec;
  const ServerOptions& options = impl_->options;
  auto address = net::ip::make_address(options.address, ec);
  if (ec) {
    error = "not an address: " + options.address;
    return false;
  }
  std::string why;
  if (!impl_->listener.listen(tcp::endpoint(address, options.port), why)) {
    error = "cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " + why;
    return false;
  }
  port_ = impl_->listener.port();
  impl_->work.emplace(impl_->io.get_executor());
  impl_->listener.start();
  for (int i = 0; i < std::max(1, options.networkThreads); ++i)
    impl_->threads.emplace_back([this] { impl_->io.run(); });
  return true;
}

void Server::stop() {
  if (!impl_ || impl_->threads.empty()) return;
  impl_->listener.close();
  impl_->slots.stopAll();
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
