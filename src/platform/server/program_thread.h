// The program side of a session: a thread of its own with its own fonts, display, input and
// App, reading inputs from and writing frames to the session's channel (server_platform.h).
// When the program returns, the channel is finished (the network side then sends what is
// left and closes), one log line says why it ended, and the session's slot is given back.
// A thread that cannot be created refuses its session (the program failed: close 4002) and
// every other session goes on. The threads are joined: as they end, and at stop(). What the
// session holds of the server's limits (its memory share, its place in its address's count)
// goes with its program.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/server/connection_limits.h"
#include "platform/server/memory_budget.h"
#include "platform/server/server_log.h"
#include "platform/server/session_channel.h"
#include "platform/server/session_slots.h"

namespace ventrask {

class ProgramThreads {
 public:
  // beforeStart, when set, runs before each thread is made (tests throw from it what a
  // failed thread creation throws).
  ProgramThreads(std::filesystem::path dir, SessionSlots& slots, ServerLog& log,
                 std::function<void()> beforeStart = {})
      : dir_(std::move(dir)), slots_(slots), log_(log), beforeStart_(std::move(beforeStart)) {}
  ~ProgramThreads();

  // What a session holds until its program ends (either may be null).
  struct Holds {
    std::unique_ptr<MemoryShare> memory;
    std::unique_ptr<SessionCount> count;
  };
  // Runs session id's program in a new thread; its slot is given back when it ends.
  void start(std::shared_ptr<SessionChannel> channel, long id, std::string peer, Holds holds = {});
  // Joins every thread that has ended; the numbers of the sessions whose thread still runs.
  std::vector<long> joinEnded();

 private:
  struct Running {
    long id;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  void run(std::shared_ptr<SessionChannel> channel, long id, std::string peer, Holds holds);

  const std::filesystem::path dir_;
  SessionSlots& slots_;
  ServerLog& log_;
  const std::function<void()> beforeStart_;
  std::mutex mutex_;
  std::list<Running> threads_;
};

}  // namespace ventrask
