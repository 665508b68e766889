// The checks a request meets before anything else answers it. First its Host: one the server
// does not answer for is 421 (host_names.h). At the edge: a path outside the base path
// (404), the base path without its slash (a redirect) and the health check (GET and HEAD).
// At the session door, before an upgrade is answered: the path (/session), the page's
// origin (upgrade_origin.h) and a free session slot, taken here, unless the request's token
// (session?token=T) resumes a session that goes on: that one holds its slot already. A token
// that resumes nothing is dropped from the request, which then starts a new session like
// any other, so that a made-up token and a real one are told apart by nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/server/connection_limits.h"
#include "platform/server/host_names.h"
#include "platform/server/http_message.h"
#include "platform/server/server_command_line.h"
#include "platform/server/server_log.h"
#include "platform/server/session_slots.h"

namespace ventrask {

class SessionDoor {
 public:
  SessionDoor(const ServerOptions& options, SessionSlots& slots, ConnectionLimits& limits,
              ServerLog& log);

  // The 421 for a Host the server does not answer for, or none.
  std::optional<Response> refuseHost(const Request& req) const;
  // A refusal to send, or none when the session may start (then a slot is taken, and the
  // session counted for its client on hold).
  std::optional<Response> refuseUpgrade(Request& req, const std::string& peer,
                                        ConnectionHold* hold);
  // The token a session request carries ("" for none).
  static std::string_view tokenOf(const Request& req);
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
  ServerLog& log_;
};

}  // namespace ventrask
