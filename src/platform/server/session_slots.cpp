#include "platform/server/session_slots.h"

namespace ventrask {

bool SessionSlots::take(int& running) {
  running = running_.load();
  for (;;) {
    if (running >= most_) return false;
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
  if (stopping_) {
    running_.fetch_sub(1);
    done_.notify_all();
    return 0;
  }
  channels_.remove_if([](const std::weak_ptr<SessionChannel>& c) { return c.expired(); });
  channels_.push_back(channel);
  return next_++;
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
  done_.wait(lock, [this] { return running_.load() == 0; });
  channels_.clear();
}

}  // namespace ventrask
