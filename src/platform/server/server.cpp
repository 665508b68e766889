// The server's assembly, as in Beast's chat-multi example: a Listener hands each socket to a
// new HttpConnection; a connection asks this server what a request means (the edge and the
// session door, then the page or the data services), and an upgrade the door lets in becomes
// a WebSocketSession plus a program thread, meeting in their SessionChannel. start() and
// stop() own the network threads.
// Sessions come first: an upgraded socket moves to the sessions' own io_context and threads,
// so that a session's frames never queue behind large HTTP answers being written; the HTTP
// threads and the data threads run at a lower CPU priority (nice), so that under API load
// the sessions' network and program threads get the cores first.
#include "platform/server/server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/server/connection_limits.h"
#include "platform/server/http_answers.h"
#include "platform/server/http_connection.h"
#include "platform/server/listener.h"
#include "platform/server/memory_budget.h"
#include "platform/server/program_thread.h"
#include "platform/server/session_door.h"
#include "platform/server/session_slots.h"
#include "platform/server/websocket_session.h"
#include "platform/server/write_budget.h"

namespace ventrask {

namespace {

// How long stop() waits for the programs to end, and then for the last messages and closes
// to go out: together under the 2 s a service manager is promised.
constexpr auto kStopPrograms = std::chrono::milliseconds(1200);
constexpr auto kStopFlush = std::chrono::milliseconds(500);
// The bytes of HTTP answers that may wait to be written, server-wide (write_budget.h).
constexpr std::size_t kWriteBudget = 128 * 1024 * 1024;
// How much nicer than the sessions the HTTP and data threads are.
constexpr int kApiNice = 8;

// Lowers the calling thread's CPU priority (a thread may always lower its own); once per thread.
void runNicer() {
  static thread_local const bool done = [] {
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno == 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), now + kApiNice);
    return true;
  }();
  (void)done;
}

// The same connection on the sessions' io_context, on a strand of its own as every
// connection is (a session's handlers never run at once). A socket that cannot move is
// closed: the handshake then fails as for a lost connection.
SessionStream onSessionsIo(beast::tcp_stream stream, net::io_context& sessionsIo) {
  SessionStream moved(net::make_strand(sessionsIo));
  beast::error_code ec;
  tcp::socket& socket = stream.socket();
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) return moved;
  const auto handle = socket.release(ec);
  if (ec) return moved;
  moved.socket().assign(protocol, handle, ec);
  if (ec) ::close(handle);
  return moved;
}

ConnectionLimits::Caps capsOf(const ServerOptions& o) {
  ConnectionLimits::Caps caps;
  caps.maxConnections = o.maxConnections > 0 ? o.maxConnections : defaultMaxConnections(o.maxSessions);
  caps.perAddressSessions = o.maxSessionsPerAddress;
  caps.perAddressConnections = std::max(32, 4 * o.maxSessionsPerAddress);
  caps.trustedProxies = o.trustedProxies;
  return caps;
}

}  // namespace

// Members in the order they are needed: what the network threads use is declared before the
// io_context, so that handlers destroyed with it find it still there.
struct Server::Impl final : HttpRequests {
  Impl(ServerOptions o, std::vector<const http::Service*> services, std::ostream& out,
       ServerHooks h)
      : hooks(std::move(h)),
        options(std::move(o)),
        log(out),
        slots(options.maxSessions),
        limits(capsOf(options), log),
        budget(kWriteBudget),
        memory(options.memoryLimit > 0 ? options.memoryLimit : defaultMemoryLimit()),
        door(options, slots, limits, memory, log),
        answers(options, std::move(services), door, budget, log),
        programs(options.dir, slots, log, hooks.beforeProgramThread),
        listener(io, [this](tcp::socket socket) { admit(std::move(socket)); },
                 [this] {
                   if (!limits.closeOldestIdle())
                     limits.logRefusal("out of descriptors, and no idle connection to close");
                 }) {}

  std::optional<Response> refuseUpgrade(Request& req, const std::string& peer,
                                        ConnectionHold* hold) override {
    if (auto refusal = door.refuseHost(req)) return refusal;
    return door.refuseUpgrade(req, peer, hold);
  }
  void answer(Request req, const std::string& peer, const ConnectionHold* hold,
              std::function<void(Answer)> done) override {
    if (auto refusal = door.refuseHost(req)) return done(toAnswer(std::move(*refusal)));
    if (auto own = answers.ownAnswer(req, peer, hold)) return done(std::move(*own));
    // The data services run on their own threads, so that no session waits for the API.
    net::post(*dataPool, [this, req = std::move(req), done = std::move(done)] {
      runNicer();
      done(answers.fromServices(req));
    });
  }
  void startSession(beast::tcp_stream stream, Request req, std::string peer,
                    ConnectionTicket ticket) override;
  void admit(tcp::socket socket);
  // The log line of session id's socket going while the session waits for its page.
  std::function<void()> detachedLine(long id);

  const ServerHooks hooks;
  const ServerOptions options;
  ServerLog log;
  SessionSlots slots;
  ConnectionLimits limits;
  WriteBudget budget;
  MemoryBudget memory;
  SessionDoor door;
  HttpAnswers answers;
  ProgramThreads programs;
  // WebSocket connections not yet destroyed (their last messages and close may be going out).
  std::atomic<int> liveSessions{0};

  net::io_context io;
  // The WebSocket sessions' sockets, on threads of their own; destroyed before io.
  net::io_context sessionsIo;
  // Destroyed before io: its pending answers hold connections.
  std::optional<net::thread_pool> dataPool;
  Listener listener;
  std::vector<std::thread> threads;  // io's, then sessionsIo's
  // Set when stop() gave up on a program thread: the Impl it uses is then never freed.
  bool programsLeft = false;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work, sessionsWork;
};

void Server::Impl::admit(tcp::socket socket) {
  beast::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;
  if (auto ticket = limits.admit(peer.address())) {
    std::make_shared<HttpConnection>(std::move(socket), *this, budget, std::move(ticket))->read();
    return;
  }
  // Past a cap: a short answer written at once (it fits any socket buffer), then the door.
  static constexpr std::string_view kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Type: text/plain\r\n"
      "Content-Length: 40\r\nConnection: close\r\n\r\nthe server is busy: too many connections";
  socket.non_blocking(true, ec);
  socket.write_some(net::buffer(kBusy), ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
  limits.logRefusal("refused a connection from " + peer.address().to_string() + ": " +
                    std::to_string(limits.open()) + " open, or the most from that address");
}

std::function<void()> Server::Impl::detachedLine(long id) {
  return [this, id] {
    log.line("session " + std::to_string(id) + " detached: kept " +
             std::to_string(options.resumeTimeout.count()) + " s for its page to resume it");
  };
}

void Server::Impl::startSession(beast::tcp_stream httpStream, Request req, std::string peer,
                                ConnectionTicket ticket) {
  SessionStream stream = onSessionsIo(std::move(httpStream), sessionsIo);
  if (const std::string_view token = SessionDoor::tokenOf(req); !token.empty()) {
    if (auto found = slots.find(token)) {
      auto session = std::make_shared<WebSocketSession>(std::move(stream), found->channel,
                                                        options.pingInterval, liveSessions,
                                                        std::move(ticket));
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
    if (ticket && !ticket->takeSession(limits.clientOf(ticket->address(), req["X-Forwarded-For"])))
      return;
    if (!slots.take(running)) return;
    if (!memory.take(SessionDoor::newSessionCost())) {
      slots.giveBack();
      return;
    }
  }
  // What the door took for this session: its memory, and its count for its address.
  ProgramThreads::Holds holds;
  holds.memory = std::make_unique<MemoryShare>(memory, SessionDoor::newSessionCost());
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
  if (hooks.beforeSessionEnters) hooks.beforeSessionEnters();
  const long id = slots.enter(channel);
  if (id == 0) return;  // stopping: the slot was given back
  if (ticket) holds.count = ticket->handOverSession(channel);
  auto session = std::make_shared<WebSocketSession>(std::move(stream), channel,
                                                    options.pingInterval, liveSessions,
                                                    std::move(ticket));
  session->start(
      std::move(req),
      [this, channel, id, peer, holds = std::make_shared<ProgramThreads::Holds>(std::move(holds))](bool) {
        // The program starts once the upgrade is answered; a failed handshake ends it at once.
        programs.start(channel, id, peer, std::move(*holds));
      },
      detachedLine(id));
}

Server::Server(ServerOptions options, std::vector<const http::Service*> services, std::ostream& log,
               ServerHooks hooks)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(services), log, std::move(hooks))) {}

Server::~Server() {
  stop();
  // A program thread that would not end still uses what the Impl holds.
  if (impl_ && impl_->programsLeft) (void)impl_.release();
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
  impl_->sessionsWork.emplace(impl_->sessionsIo.get_executor());
  impl_->dataPool.emplace(std::max(1, options.dataThreads));
  impl_->listener.start();
  for (int i = 0; i < 2 * std::max(1, options.networkThreads); ++i) {
    const bool http = i < std::max(1, options.networkThreads);
    net::io_context& io = http ? impl_->io : impl_->sessionsIo;
    impl_->threads.emplace_back([impl = impl_.get(), &io, http] {
      if (http) runNicer();
      // A handler's exception is logged and the thread serves on; it never ends the process.
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          impl->log.line(std::string("a network handler failed: ") + e.what());
        }
      }
    });
  }
  return true;
}

void Server::stop() {
  if (!impl_ || impl_->threads.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  impl_->listener.close();
  const auto programsDeadline = started + kStopPrograms;
  if (!impl_->slots.stopAll(programsDeadline))
    impl_->log.line("stopping: the sessions did not all end in time (" +
                    std::to_string(impl_->slots.running()) + " still running)");
  std::vector<long> left = impl_->programs.joinEnded();
  while (!left.empty() && std::chrono::steady_clock::now() < programsDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    left = impl_->programs.joinEnded();
  }
  if (!left.empty()) {
    std::string names;
    for (long id : left) names += (names.empty() ? "" : ", ") + std::to_string(id);
    impl_->log.line("stopping without waiting longer for the program of session " + names);
    impl_->programsLeft = true;
  }
  // Let the sessions' last messages and closes go out before the threads stop, but do not
  // wait for a page that reads nothing.
  const auto deadline = std::chrono::steady_clock::now() + kStopFlush;
  impl_->work.reset();
  impl_->sessionsWork.reset();
  while (impl_->liveSessions.load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  impl_->dataPool->stop();
  impl_->dataPool->join();
  impl_->io.stop();
  impl_->sessionsIo.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace ventrask
