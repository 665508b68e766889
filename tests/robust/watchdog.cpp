#include "watchdog.h"

#include <string>

namespace ventrask::walk {

namespace {
std::int64_t now() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}
}  // namespace

Watchdog::Watchdog(WalkLog& log, std::chrono::milliseconds limit)
    : log_(log), limit_(limit), thread_([this] { watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void Watchdog::handedOut() {
  handedAt_ = now();
}
void Watchdog::asked() {
  handedAt_ = 0;
}

void Watchdog::watch() {
  const std::int64_t limitTicks =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit_).count();
  std::unique_lock lock(mutex_);
  while (!stop_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; })) {
    const std::int64_t at = handedAt_;
    if (at != 0 && now() - at > limitTicks)
      log_.fail("the program did not ask for input again within " + std::to_string(limit_.count()) +
                " ms of the last event");
  }
}

}  // namespace ventrask::walk
