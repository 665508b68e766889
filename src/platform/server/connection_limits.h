// How many connections the server holds: at most maxConnections at once (new ones past it
// get a short 503 and are closed), and per client address at most perAddressConnections
// connections and perAddressSessions sessions, so one client cannot take every descriptor or
// every session. The loopback is exempt, and so is a trusted proxy, whose clients are told
// apart by the last X-Forwarded-For entry it adds (read from no one else). Each connection
// holds a ticket for its life; the listener closes the oldest idle one when it runs out of
// descriptors. Refusals are logged at most once a second.
// A session counts against its address from the door until its program ends, detached or
// not: the connection's count is handed to a SessionCount that the session holds. When an
// address at its cap opens another session, its oldest detached session is ended to make room,
// so a user who reloads is never locked out by their own sessions waiting to be resumed.
// Unknown resume tokens are bounded per address too (kUnknownTokens a minute): past that, the
// address's tokens are not looked up for a while (see SessionDoor).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/server/http_message.h"
#include "platform/server/server_log.h"
#include "platform/server/session_channel.h"

namespace ventrask {

class ConnectionLimits;

// One session counted against its client address until destroyed (or ended to make room).
class SessionCount {
 public:
  ~SessionCount();
  SessionCount(const SessionCount&) = delete;
  SessionCount& operator=(const SessionCount&) = delete;

 private:
  friend class ConnectionLimits;
  friend class ConnectionHold;
  SessionCount(ConnectionLimits& limits, std::string client, std::weak_ptr<SessionChannel> channel)
      : limits_(limits), client_(std::move(client)), channel_(std::move(channel)) {}
  ConnectionLimits& limits_;
  const std::string client_;
  const std::weak_ptr<SessionChannel> channel_;
  bool counted_ = true;  // under the limits' lock
};

// One open connection, counted until it is destroyed.
class ConnectionHold {
 public:
  ConnectionHold(ConnectionLimits& limits, std::string address);
  ~ConnectionHold();
  ConnectionHold(const ConnectionHold&) = delete;
  ConnectionHold& operator=(const ConnectionHold&) = delete;

  const std::string& address() const { return address_; }
  // Waiting for a request (a keep-alive connection between requests).
  bool idle() const { return idle_.load(); }
  void setIdle(bool idle) { idle_.store(idle); }
  // How the connection is closed when it is idle (set by the connection).
  void setCloser(std::function<void()> closer);
  // Counts a session for client (its address, from the peer or a trusted proxy's header);
  // false when that address holds the most sessions allowed and none of them is detached
  // (else the oldest detached one is ended to make room).
  bool takeSession(const std::string& client);
  // Hands the session counted here to the session itself (null when none was counted).
  std::unique_ptr<SessionCount> handOverSession(const std::shared_ptr<SessionChannel>& channel);

 private:
  friend class ConnectionLimits;
  ConnectionLimits& limits_;
  const std::string address_;
  std::string sessionClient_;  // "" when no session is counted
  std::atomic<bool> idle_{false};
  std::function<void()> closer_;
  std::list<ConnectionHold*>::iterator place_;
};

using ConnectionTicket = std::shared_ptr<ConnectionHold>;

class ConnectionLimits {
 public:
  struct Caps {
    int maxConnections = 1000;
    int perAddressConnections = 32;
    int perAddressSessions = 8;
    std::vector<std::string> trustedProxies;  // addresses, as written
  };
  ConnectionLimits(Caps caps, ServerLog& log);

  // A ticket for a new connection from peer, or null when it is past a cap (the caller
  // answers 503 and closes).
  ConnectionTicket admit(const net::ip::address& peer);
  // The client a request comes from: the last X-Forwarded-For entry when peer is a trusted
  // proxy and sends one, else peer.
  std::string clientOf(const std::string& peer, std::string_view forwardedFor) const;
  // Asks the oldest idle connection to close; false when none is idle.
  bool closeOldestIdle();
  // A log line, at most one a second (the others are counted into the next).
  void logRefusal(const std::string& text);
  // Whether client may present a resume token now, and an unknown one it presented.
  bool mayPresentToken(const std::string& client);
  void unknownToken(const std::string& client);
  // Unknown tokens an address may present in a burst; one more each kTokenRefill.
  static constexpr double kUnknownTokens = 10;
  static constexpr std::chrono::seconds kTokenRefill{6};
  int open() const { return open_.load(); }

 private:
  friend class ConnectionHold;
  friend class SessionCount;
  bool exempt(const std::string& address) const;
  void release(ConnectionHold& hold);
  // Ends client's oldest detached session and uncounts it; false when it has none.
  bool makeRoomLocked(const std::string& client);
  void uncountLocked(const std::string& client);

  const Caps caps_;
  ServerLog& log_;
  std::atomic<int> open_{0};
  std::mutex mutex_;
  std::map<std::string, int> connections_, sessions_;
  std::list<ConnectionHold*> holds_;  // oldest first
  std::map<std::string, std::list<SessionCount*>> running_;  // each address's, oldest first
  struct TokenBucket {
    double left = kUnknownTokens;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::string, TokenBucket> tokens_;
  std::chrono::steady_clock::time_point lastLog_{};
  long unlogged_ = 0;
};

}  // namespace ventrask
