// The meeting point of one session's two sides: the network (which pushes the page's inputs
// and takes the messages to write) and the program thread (which takes inputs and queues
// frames). Both queues are bounded: inputs by count (a full queue refuses the input), the
// outgoing messages by bytes (the program waits for the page to read, at most the idle
// timeout). A closed channel wakes the program, which then ends through ProgramEnd.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/server/wire.h"

namespace ventrask {

// Why a session is over.
enum class SessionEnd {
  Running,
  ProgramEnded,
  PeerClosed,
  IdleTimeout,
  ServerStopping,
  Failed,
  PeerSilent,  // the page answered no ping
  PeerBehind,  // the page stopped taking what was written to it
};

const char* describe(SessionEnd end);

using PageInput = std::variant<wire::Key, wire::Click, wire::Viewport>;

struct Outgoing {
  std::string bytes;
  bool binary = false;
};

class SessionChannel {
 public:
  struct Limits {
    std::size_t maxInputs = 64;                   // inputs waiting for the program
    std::size_t maxQueuedBytes = 8 * 1024 * 1024;  // messages waiting for the page
    std::chrono::milliseconds idleTimeout{1800 * 1000};
  };
  explicit SessionChannel(Limits limits);

  // Network side.
  // False when the queue is full (the input is dropped) or the session is over.
  bool pushInput(PageInput input);
  // Ends the session for a reason other than the program's own end; wakes the program and
  // the writer.
  void close(SessionEnd why);
  // The next message to write, or none for now.
  std::optional<Outgoing> popOutgoing();
  // Called whenever a message is queued (from any thread) so the writer can start.
  void setWriterWakeup(std::function<void()> wakeup);
  // True once the program side is done and every queued message was taken.
  bool drained() const;
  // True once the program side is done.
  bool finished() const;
  // Queues a reply from the network side (an error reply); dropped when the queue is full.
  void reply(std::string text);

  // Program side.
  // Queues a message, waiting while the queue is over its limit; false when the session is
  // over (or the page read nothing for the idle timeout).
  bool send(std::string bytes, bool binary);
  // True when a message may be queued without waiting.
  bool roomToSend() const;
  // The next input, waiting at most maxWait (and never past the idle deadline); none when
  // there is none in time or the session is over.
  std::optional<PageInput> takeInput(std::chrono::milliseconds maxWait);
  // The program has ended (or could not start): no more messages will come.
  void finish(SessionEnd why);

  bool over() const;
  SessionEnd end() const;

 private:
  void wakeWriter(std::unique_lock<std::mutex>& lock);
  bool overLocked() const { return end_ != SessionEnd::Running; }

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable inputCv_, roomCv_;
  std::deque<PageInput> inputs_;
  std::deque<Outgoing> outgoing_;
  std::size_t queuedBytes_ = 0;
  SessionEnd end_ = SessionEnd::Running;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastInput_;
  std::function<void()> wakeup_;
};

}  // namespace ventrask
