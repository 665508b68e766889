// The meeting point of one session's two sides: the network (which pushes the page's inputs
// and takes the messages to write) and the program thread (which takes inputs and queues
// frames). Both queues are bounded: inputs by count (a full queue refuses the input), the
// outgoing messages by bytes (the program waits for the page to read, at most the idle
// timeout). A closed channel wakes the program, which then ends through ProgramEnd.
// A session outlives its socket: each socket attaches with a new generation (the page's
// first message is then the session's token, and the program is asked to resend the whole
// frame), only the current generation's writer takes messages, and a socket that closes
// detaches; while detached, messages are dropped and the program, waiting for input, ends
// the session once the resume time has passed (the idle deadline counts on meanwhile).
// A message's bytes are written once, into a buffer the channel owns: the program thread
// takes one (buffer()), writes its message into it and moves it in with send(); the socket
// moves it out with popOutgoing(), writes it from there and moves it back with recycle(). The
// buffers go round in the session's MessagePool (message_pool.h, which bounds what is kept);
// queued messages that are dropped go back to it too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/server/message_pool.h"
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
  ResumeExpired,  // detached, and no page came back in time
  MadeRoom,  // detached, and ended for a new session from its address
};

const char* describe(SessionEnd end);

// A new socket attached: the program sends the whole frame and ready again.
struct Resend {};

using PageInput = std::variant<wire::Key, wire::Click, wire::Viewport, Resend>;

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
    std::chrono::milliseconds resumeTimeout{0};  // 0: a detached session ends at once
  };
  explicit SessionChannel(Limits limits, std::string token = {});

  const std::string& token() const { return token_; }

  // Attaches a socket: its writer's wakeup, and its generation (to pass to popOutgoing,
  // current and detach). What was queued for an earlier socket is dropped, the session
  // message goes first, and from the second attach on the program gets a Resend. An earlier
  // socket still attached is woken, to learn that it was superseded. Returns the
  // generation; superseded says whether another socket was attached.
  long attach(std::function<void()> wakeup, bool& superseded);
  // The socket of this generation is gone: true when the session is now detached (it was the
  // current one and the session goes on), false otherwise. Without a resume time, the session
  // ends as closed by why.
  bool detach(long generation, SessionEnd why);
  bool current(long generation) const;
  bool attached() const;
  // Ends the session as why when it is detached (its socket gone, waiting for a resume);
  // true when it did.
  bool closeIfDetached(SessionEnd why);

  // Network side.
  // False when the queue is full (the input is dropped) or the session is over.
  bool pushInput(PageInput input);
  // Ends the session for a reason other than the program's own end; wakes the program and
  // the writer.
  void close(SessionEnd why);
  // The next message to write for the socket of this generation, or none for now.
  std::optional<Outgoing> popOutgoing(long generation = 0);
  // Called whenever a message is queued (from any thread) so the writer can start.
  void setWriterWakeup(std::function<void()> wakeup);
  // True once the program side is done and every queued message was taken.
  bool drained() const;
  // True once the program side is done.
  bool finished() const;
  // Queues a reply from the network side (an error reply); dropped when the queue is full.
  void reply(std::string text);
  // A popped message's buffer, written (or not), back for the program's next messages.
  void recycle(std::string bytes);

  // Program side.
  // An empty buffer to write a message in (one that was written before, when there is one).
  std::string buffer();
  // Queues a message, waiting while the queue is over its limit; false when the session is
  // over (or the page read nothing for the idle timeout). A buffer from buffer() is moved in.
  bool send(std::string bytes, bool binary);
  // The messages of one update were sent: the pool's bound on large buffers counts updates.
  void endUpdate();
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
  // A socket was attached and is gone (before the first attach, messages wait for it).
  bool detachedLocked() const { return generation_ > 0 && !attached_; }
  // Ends a detached session whose resume time has passed; true when it is over.
  bool expireLocked(std::chrono::steady_clock::time_point now);
  void dropOutgoingLocked();

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable inputCv_, roomCv_;
  std::deque<PageInput> inputs_;
  std::deque<Outgoing> outgoing_;
  std::size_t queuedBytes_ = 0;
  SessionEnd end_ = SessionEnd::Running;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastInput_;
  // Shared, so that waking the writer copies no function (nor allocates) per message.
  std::shared_ptr<const std::function<void()>> wakeup_;
  MessagePool pool_;
  const std::string token_;
  long generation_ = 0;
  bool attached_ = false;
  std::chrono::steady_clock::time_point detachedAt_;
};

}  // namespace ventrask
