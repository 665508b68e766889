// The answers to plain HTTP requests that pass the edge (session_door.h): the page's files,
// /session without an upgrade (whether a session could start now), and every other path
// handed to the data services in turn.
#pragma once

#include <vector>

#include "api/http_exchange.h"
#include "platform/server/http_message.h"
#include "platform/server/server_command_line.h"
#include "platform/server/server_log.h"
#include "platform/server/session_door.h"
#include "platform/server/session_slots.h"

namespace ventrask {

class HttpAnswers {
 public:
  HttpAnswers(const ServerOptions& options, std::vector<const http::Service*> services,
              const SessionDoor& door, const SessionSlots& slots, ServerLog& log)
      : options_(options), services_(std::move(services)), door_(door), slots_(slots), log_(log) {}

  Response answer(const Request& req) const;

 private:
  Response fromServices(const Request& req, std::string_view path) const;

  const ServerOptions& options_;
  const std::vector<const http::Service*> services_;
  const SessionDoor& door_;
  const SessionSlots& slots_;
  ServerLog& log_;
};

}  // namespace ventrask
