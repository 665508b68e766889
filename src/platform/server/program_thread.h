// The program side of a session: a thread of its own with its own fonts, display, input and
// App, reading inputs from and writing frames to the session's channel (server_platform.h).
// When the program returns, the channel is finished (the network side then sends what is
// left and closes), one log line says why it ended, and the session's slot is given back.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/server/server_log.h"
#include "platform/server/session_channel.h"
#include "platform/server/session_slots.h"

namespace ventrask {

class ProgramThreads {
 public:
  ProgramThreads(std::filesystem::path dir, SessionSlots& slots, ServerLog& log)
      : dir_(std::move(dir)), slots_(slots), log_(log) {}

  // Runs session id's program in a new thread.
  void start(std::shared_ptr<SessionChannel> channel, long id, std::string peer);

 private:
  void run(std::shared_ptr<SessionChannel> channel, long id, std::string peer);

  const std::filesystem::path dir_;
  SessionSlots& slots_;
  ServerLog& log_;
};

}  // namespace ventrask
