// The checks a request meets before anything else answers it. First its Host: one the server
// does not answer for is 421 (host_names.h). At the edge: a path outside the base path
// (404), the base path without its slash (a redirect) and the health check (GET and HEAD).
// At the session door, before an upgrade is answered: the path (/session), the page's
// origin (upgrade_origin.h) and a free session slot, taken here, unless the request's token
// (session?token=T) resumes a session that goes on: that one holds its slot already. A token
// that resumes nothing is dropped from the request, which then starts a new session like
// any other, so that a made-up token and a real one are told apart by nothing while the
// server has room. A full server refuses a new session (503) but still resumes a real token:
// that tells a live token from a made-up one, which is harmless for 128 random bits, and an
// address that presents more than a few unknown tokens a minute has its tokens not looked up
// for a while (429), so even that cannot be asked at speed. A new session also takes its
// memory at the door (memory_budget.h: the cost of composing at scale 1), else 503.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/server/connection_limits.h"
#include "platform/server/host_names.h"
#include "platform/server/http_message.h"
#include "platform/server/memory_budget.h"
#include "platform/server/server_command_line.h"
#include "platform/server/server_log.h"
#include "platform/server/session_slots.h"

namespace ventrask {

class SessionDoor {
 public:
  SessionDoor(const ServerOptions& options, SessionSlots& slots, ConnectionLimits& limits,
              MemoryBudget& memory, ServerLog& log);

  // The 421 for a Host the server does not answer for, or none.
  std::optional<Response> refuseHost(const Request& req) const;
  // A refusal to send, or none when the session may start: a resume, or a new session for
  // which a slot and the memory of newSessionCost() are taken, and which is counted for its
  // client on hold.
  std::optional<Response> refuseUpgrade(Request& req, const std::string& peer,
                                        ConnectionHold* hold);
  // The token a session request carries ("" for none).
  static std::string_view tokenOf(const Request& req);
  // The client a request comes from: its connection's address, or the one a trusted proxy
  // names for it (connection_limits.h); peer when there is no hold.
  std::string clientOf(const Request& req, const std::string& peer,
                       const ConnectionHold* hold) const;
  // The 429 for a request that carries a token while client may present none now (too many
  // unknown ones lately), or none. The upgrade and the plain /session probe answer alike, so
  // that a page can tell this refusal from a proxy that drops upgrades.
  std::optional<Response> refuseToken(const Request& req, const std::string& client) const;
  // Whether a new session could start now: a free slot, and its memory.
  bool roomForSession() const {
    return !slots_.full() && memory_.left() >= newSessionCost();
  }
  // What a new session takes from the memory budget at the door.
  static std::uint64_t newSessionCost() { return sessionCost(2, 1.0); }
  // The answers that do not depend on the base path's contents.
  std::optional<Response> answerAtTheEdge(const Request& req) const;
  // The request's path below the base path, or nothing when it lies outside.
  std::optional<std::string_view> localPath(const Request& req) const;

 private:
  // A 403 for an upgrade from a page of another site.
  std::optional<Response> refuseOrigin(const Request& req, const std::string& peer);

  const ServerOptions& options_;
  const AllowedHosts hosts_;
  std::vector<std::string> origins_;  // besides the page's own server's
  SessionSlots& slots_;
  ConnectionLimits& limits_;
  MemoryBudget& memory_;
  ServerLog& log_;
};

}  // namespace ventrask
