// The answers to plain HTTP requests that pass the edge (session_door.h): the page's files,
// /session without an upgrade (whether a session could start now), and every other path
// handed to the data services in turn. While the write budget is spent (answers wait for
// clients that do not read them), a data request gets a short 503 instead of an answer built
// and held; the page, the health check and the session door always answer.
#pragma once

#include <vector>

#include "api/http_exchange.h"
#include "platform/server/http_message.h"
#include "platform/server/server_command_line.h"
#include "platform/server/server_log.h"
#include "platform/server/session_door.h"
#include "platform/server/session_slots.h"
#include "platform/server/shared_body.h"
#include "platform/server/write_budget.h"

namespace ventrask {

class HttpAnswers {
 public:
  HttpAnswers(const ServerOptions& options, std::vector<const http::Service*> services,
              const SessionDoor& door, const WriteBudget& budget, ServerLog& log)
      : options_(options),
        services_(std::move(services)),
        door_(door),
        budget_(budget),
        log_(log) {}

  // The answer the server gives itself (the edge, the page, the session door), or none
  // when the request is for the data services. peer and hold are its connection's (the
  // session door's probe answers for the client they name).
  std::optional<Answer> ownAnswer(const Request& req, const std::string& peer,
                                  const ConnectionHold* hold) const;
  // The data services' answer (run on their own threads).
  Answer fromServices(const Request& req) const;

  const ServerOptions& options_;
  const std::vector<const http::Service*> services_;
  const SessionDoor& door_;
  const WriteBudget& budget_;
  ServerLog& log_;
};

}  // namespace ventrask
