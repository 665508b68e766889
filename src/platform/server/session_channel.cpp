/*
 * Carries inputs from the network side to the program thread and messages the other way; one mutex
 * guards both queues, the socket's generation and the reason for the end. takeInput sleeps on
 * inputCv_, send on roomCv_. The first reason stored in end_ stays, since every place that sets it
 * first makes sure the session is still running. No timer runs here: idle and resume deadlines are
 * noticed when the program thread is in takeInput or send. Functions named Locked expect the mutex
 * to be held.
 */
#include "platform/server/session_channel.h"

namespace ventrask {

const char* describe(SessionEnd end) {
  switch (end) {
    case SessionEnd::Running:
      return "running";
    case SessionEnd::ProgramEnded:
      return "the program ended";
    case SessionEnd::PeerClosed:
      return "the connection closed";
    case SessionEnd::IdleTimeout:
      return "idle timeout";
    case SessionEnd::ServerStopping:
      return "the server stopped";
    case SessionEnd::Failed:
      return "the program failed";
    case SessionEnd::PeerSilent:
      return "the page answered no ping";
    case SessionEnd::PeerBehind:
      return "the page stopped reading";
    case SessionEnd::ResumeExpired:
      return "detached, and not resumed in time";
    case SessionEnd::MadeRoom:
      return "detached, and ended to make room for a new session from its address";
  }
  return "?";
}

SessionChannel::SessionChannel(Limits limits, std::string token)
    : limits_(limits), lastInput_(std::chrono::steady_clock::now()), token_(std::move(token)) {}

long SessionChannel::attach(std::function<void()> wakeup, bool& superseded) {
  std::unique_lock lock(mutex_);
  superseded = attached_;
  // The earlier socket's wakeup is taken out under the lock but called only after the unlock, so
  // that it may call back into the channel, for instance current(), without a deadlock.
  std::shared_ptr<const std::function<void()>> earlier =
      superseded ? std::move(wakeup_) : nullptr;
  wakeup_ = std::make_shared<const std::function<void()>>(std::move(wakeup));
  attached_ = true;
  const long generation = ++generation_;
  // A session already over still gets the new generation, but its queue is left alone, so the new
  // socket can take the last messages.
  if (!overLocked()) {
    dropOutgoingLocked();
    if (!token_.empty()) {
      std::string hello = wire::sessionMessage(token_);
      queuedBytes_ += hello.size();
      outgoing_.push_back({std::move(hello), false});
    }
    // The Resend goes in past maxInputs, so a full queue cannot lose it. lastInput_ is not
    // touched: coming back does not extend the idle deadline.
    if (generation > 1) {
      inputs_.push_back(Resend{});
      inputCv_.notify_all();
    }
  }
  lock.unlock();
  if (earlier && *earlier) (*earlier)();
  return generation;
}

bool SessionChannel::detach(long generation, SessionEnd why) {
  std::unique_lock lock(mutex_);
  // A superseded socket that closes late changes nothing: once generation 2 has attached,
  // detach(1, why) ends here.
  if (generation != generation_ || !attached_ || overLocked()) return false;
  if (limits_.resumeTimeout.count() <= 0) {
    lock.unlock();
    close(why);
    return false;
  }
  attached_ = false;
  detachedAt_ = std::chrono::steady_clock::now();
  wakeup_ = nullptr;
  dropOutgoingLocked();
  // The program learns its new deadline; a send waiting for room goes on.
  inputCv_.notify_all();
  roomCv_.notify_all();
  return true;
}

bool SessionChannel::current(long generation) const {
  std::lock_guard lock(mutex_);
  return generation == generation_;
}

bool SessionChannel::attached() const {
  std::lock_guard lock(mutex_);
  return attached_;
}

bool SessionChannel::closeIfDetached(SessionEnd why) {
  std::unique_lock lock(mutex_);
  // Test and end happen under one lock, so a socket that attached just before keeps its session.
  if (overLocked() || !detachedLocked()) return false;
  end_ = why;
  inputs_.clear();
  inputCv_.notify_all();
  roomCv_.notify_all();
  return true;
}

void SessionChannel::dropOutgoingLocked() {
  for (Outgoing& m : outgoing_) pool_.give(std::move(m.bytes));
  outgoing_.clear();
  queuedBytes_ = 0;
  roomCv_.notify_all();
}

// Also true when the session ended for another reason, so callers need only this test. With a
// resume time of 30 s, a detach at second 100 ends the session at the first check from second 130
// on.
bool SessionChannel::expireLocked(std::chrono::steady_clock::time_point now) {
  if (!overLocked() && detachedLocked() &&
      now >= detachedAt_ + limits_.resumeTimeout) {
    end_ = SessionEnd::ResumeExpired;
    roomCv_.notify_all();
  }
  return overLocked();
}

bool SessionChannel::pushInput(PageInput input) {
  std::lock_guard lock(mutex_);
  if (overLocked()) return false;
  // A viewport right behind another of the same version takes its place: only the last one
  // counts, and a page that sends them fast must not fill the queue and lose its last one.
  const auto* viewport = std::get_if<wire::Viewport>(&input);
  auto* waiting = inputs_.empty() ? nullptr : std::get_if<wire::Viewport>(&inputs_.back());
  // Only neighbours merge: viewport, key, viewport stays three entries in order. A change of
  // version is kept apart because the program acts on it. Replacing needs no free place, so it
  // works on a full queue too.
  if (viewport && waiting && waiting->wire == viewport->wire) {
    *waiting = *viewport;
  } else {
    if (inputs_.size() >= limits_.maxInputs) return false;
    inputs_.push_back(std::move(input));
  }
  lastInput_ = std::chrono::steady_clock::now();
  inputCv_.notify_all();
  return true;
}

void SessionChannel::close(SessionEnd why) {
  std::unique_lock lock(mutex_);
  if (end_ == SessionEnd::Running) end_ = why;
  // Only the inputs go; messages already queued can still be popped by the writer.
  inputs_.clear();
  inputCv_.notify_all();
  roomCv_.notify_all();
  // A writer still in the handshake learns this way that there is nothing to start.
  wakeWriter(lock);
}

std::optional<Outgoing> SessionChannel::popOutgoing(long generation) {
  std::lock_guard lock(mutex_);
  if (generation != generation_ || outgoing_.empty()) return std::nullopt;
  Outgoing m = std::move(outgoing_.front());
  outgoing_.pop_front();
  queuedBytes_ -= m.bytes.size();
  roomCv_.notify_all();
  return m;
}

void SessionChannel::setWriterWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(mutex_);
  wakeup_ = std::make_shared<const std::function<void()>>(std::move(wakeup));
}

bool SessionChannel::drained() const {
  std::lock_guard lock(mutex_);
  return finished_ && outgoing_.empty();
}

bool SessionChannel::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void SessionChannel::reply(std::string text) {
  std::unique_lock lock(mutex_);
  // Unlike send, this does not wait: a reply that would pass the limit is dropped, even when the
  // queue is empty.
  if (finished_ || detachedLocked() || queuedBytes_ + text.size() > limits_.maxQueuedBytes) return;
  queuedBytes_ += text.size();
  outgoing_.push_back({std::move(text), false});
  wakeWriter(lock);
}

void SessionChannel::recycle(std::string bytes) {
  std::lock_guard lock(mutex_);
  pool_.give(std::move(bytes));
}

std::string SessionChannel::buffer() {
  std::lock_guard lock(mutex_);
  return pool_.take();
}

void SessionChannel::endUpdate() {
  std::lock_guard lock(mutex_);
  pool_.endUpdate();
}

bool SessionChannel::send(std::string bytes, bool binary) {
  std::unique_lock lock(mutex_);
  // A message larger than the whole limit still goes, alone.
  bool room = roomCv_.wait_for(lock, limits_.idleTimeout, [&] {
    // With a limit of 8 MiB and 6 MiB queued, 2 MiB more go at once and 3 MiB wait. An end or a
    // detach stops the wait too.
    return overLocked() || detachedLocked() || outgoing_.empty() ||
           queuedBytes_ + bytes.size() <= limits_.maxQueuedBytes;
  });
  if (!room && end_ == SessionEnd::Running) end_ = SessionEnd::IdleTimeout;
  if (expireLocked(std::chrono::steady_clock::now())) return false;
  pool_.note(bytes.size());
  // No page to show it to: the next socket gets the whole frame anyway.
  if (detachedLocked()) {
    pool_.give(std::move(bytes));
    return true;
  }
  queuedBytes_ += bytes.size();
  outgoing_.push_back({std::move(bytes), binary});
  wakeWriter(lock);
  return true;
}

bool SessionChannel::roomToSend() const {
  std::lock_guard lock(mutex_);
  // Stricter than send, which needs only enough free bytes: a single waiting message makes
  // progress() skip its frame.
  return !overLocked() && !detachedLocked() && outgoing_.empty();
}

std::optional<PageInput> SessionChannel::takeInput(std::chrono::milliseconds maxWait) {
  std::unique_lock lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  const auto idleAt = lastInput_ + limits_.idleTimeout;
  // With an idle timeout of 1800 s and the last input 1790 s ago, a maxWait of 10 ms stays 10 ms,
  // while one of a year becomes 10 s.
  auto until = std::min(idleAt, now + maxWait);
  // A detach (or an attach) wakes the wait, which then sees the new deadline.
  const long generation = generation_;
  const bool wasAttached = attached_;
  if (detachedLocked()) until = std::min(until, detachedAt_ + limits_.resumeTimeout);
  inputCv_.wait_until(lock, until, [&] {
    // Queued input is seen before any sleep, so a maxWait of 0 only looks. After a detach the call
    // returns early with nothing, and the caller's next call counts in the resume deadline.
    return overLocked() || !inputs_.empty() || generation != generation_ ||
           wasAttached != attached_;
  });
  if (expireLocked(std::chrono::steady_clock::now())) return std::nullopt;
  if (inputs_.empty()) {
    if (std::chrono::steady_clock::now() >= lastInput_ + limits_.idleTimeout) {
      end_ = SessionEnd::IdleTimeout;
      roomCv_.notify_all();
    }
    return std::nullopt;
  }
  PageInput in = std::move(inputs_.front());
  inputs_.pop_front();
  return in;
}

void SessionChannel::finish(SessionEnd why) {
  std::unique_lock lock(mutex_);
  // A session that already ended, say by idle timeout, keeps that reason; finished_ is set either
  // way, so that drained() can turn true.
  if (end_ == SessionEnd::Running) end_ = why;
  finished_ = true;
  inputs_.clear();
  wakeWriter(lock);
}

bool SessionChannel::over() const {
  std::lock_guard lock(mutex_);
  return overLocked();
}

SessionEnd SessionChannel::end() const {
  std::lock_guard lock(mutex_);
  return end_;
}

void SessionChannel::wakeWriter(std::unique_lock<std::mutex>& lock) {
  // The local copy keeps the function alive if another thread attaches or detaches meanwhile. The
  // lock is released on return, so callers touch no shared state after this.
  std::shared_ptr<const std::function<void()>> wakeup = wakeup_;
  lock.unlock();
  if (wakeup && *wakeup) (*wakeup)();
}

}  // namespace ventrask
