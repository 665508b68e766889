/*
 * Counts running sessions in an atomic that take() raises without the lock, and keeps weak
 * references under one mutex so that find() can resume a session and stopAll() can end it. A slot
 * taken by take() comes back through giveBack(), or inside enter() once stopping has begun. The
 * registries own no channel, so an entry can outlast its session until a later enter() sweeps it.
 */
#include "platform/server/session_slots.h"

#include <sys/random.h>

#include <cerrno>

namespace ventrask {

std::optional<std::string> SessionSlots::newToken(std::string_view instance) {
  unsigned char bytes[16];
  std::size_t have = 0;
  while (have < sizeof bytes) {
    // The call may be interrupted or return fewer bytes than asked, so each round requests only
    // the rest.
    const ssize_t n = getrandom(bytes + have, sizeof bytes - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    have += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  if (!instance.empty()) {
    token = instance;
    token += '.';
  }
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::optional<SessionSlots::Found> SessionSlots::find(std::string_view token) {
  if (token.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(std::string(token));
  if (it == tokens_.end()) return std::nullopt;
  auto channel = it->second.channel.lock();
  if (!channel || channel->over()) return std::nullopt;
  return Found{std::move(channel), it->second.id};
}

bool SessionSlots::take(int& running) {
  running = running_.load();
  for (;;) {
    if (running >= most_) return false;
    // A failed exchange reloads running, so the limit is tested again: with most_ 8 and two
    // callers at 7, one gets the slot and the other rereads 8 and is refused.
    if (running_.compare_exchange_weak(running, running + 1)) return true;
  }
}

void SessionSlots::giveBack() {
  // Under the lock, so that stop() cannot miss the wakeup between its check and its wait.
  std::lock_guard lock(mutex_);
  running_.fetch_sub(1);
  done_.notify_all();
}

long SessionSlots::enter(const std::shared_ptr<SessionChannel>& channel) {
  std::unique_lock lock(mutex_);
  // Tested under the lock stopAll() holds to set it: a channel is either listed before the closing
  // loop or turned away here.
  if (stopping_) {
    running_.fetch_sub(1);
    done_.notify_all();
    return 0;
  }
  channels_.remove_if([](const std::weak_ptr<SessionChannel>& c) { return c.expired(); });
  std::erase_if(tokens_, [](const auto& t) { return t.second.channel.expired(); });
  channels_.push_back(channel);
  const long id = next_++;
  if (!channel->token().empty()) tokens_[channel->token()] = Entry{channel, id};
  return id;
}

void SessionSlots::stopAll() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  // Every open page is told that its session ended, then the program is unwound.
  for (auto& weak : channels_) {
    if (auto channel = weak.lock()) {
      if (!channel->over()) channel->reply(wire::endMessage());
      channel->close(SessionEnd::ServerStopping);
    }
  }
  // Waiting releases the mutex, which giveBack() needs to lower the count.
  done_.wait(lock, [this] { return running_.load() == 0; });
  channels_.clear();
  tokens_.clear();
}

}  // namespace ventrask
