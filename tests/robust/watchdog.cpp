/*
 * Fails the walk when the program takes too long between receiving an event and asking for the
 * next. The program's thread stamps both clocks in handedOut() and clears the stamp in asked(),
 * while a second thread compares the open stamp with the limits. CPU time catches a busy loop even
 * on a loaded machine; the much looser wall limit catches a program that blocks without using CPU.
 */
#include "watchdog.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace ventrask::walk {

namespace {
std::int64_t wallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::int64_t readNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
// Below this much CPU time the answered events say too little about the machine.
constexpr std::int64_t kStretchFloorNs = 200'000'000;
}  // namespace

Watchdog::Watchdog(WalkLog& log, std::chrono::milliseconds limit) : log_(log), limit_(limit) {
  // The clock belongs to the constructing thread, so construct this on the thread that runs the
  // program.
  if (pthread_getcpuclockid(pthread_self(), &programClock_) != 0)
    programClock_ = CLOCK_THREAD_CPUTIME_ID;  // not reached on Linux; counts nothing useful
  thread_ = std::thread([this] { watch(); });
}

Watchdog::~Watchdog() {
  {
    // Set under the mutex so the watcher cannot miss the notification between testing the flag and
    // going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

std::int64_t Watchdog::programCpuNs() const {
  return readNs(programClock_);
}

void Watchdog::handedOut() {
  handedCpuNs_ = programCpuNs();
  // Written last: a nonzero value tells the watcher an event is open, so its CPU stamp must
  // already be in place.
  handedWallNs_ = wallNs();
}

void Watchdog::asked() {
  const std::int64_t at = handedWallNs_.exchange(0);
  if (at == 0) return;
  answeredWallNs_ += wallNs() - at;
  answeredCpuNs_ += programCpuNs() - handedCpuNs_;
}

void Watchdog::watch() {
  const std::int64_t limitNs = std::chrono::nanoseconds(limit_).count();
  std::unique_lock lock(mutex_);
  while (!stop_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; })) {
    const std::int64_t at = handedWallNs_;
    if (at == 0) continue;
    const std::int64_t cpu = programCpuNs() - handedCpuNs_;
    const std::int64_t wall = wallNs() - at;
    const std::int64_t answeredCpu = answeredCpuNs_;
    const double stretch =
        answeredCpu < kStretchFloorNs
            ? 1.0
            : std::max(1.0, static_cast<double>(answeredWallNs_) / static_cast<double>(answeredCpu));
    // With 3 s of wall time per 1 s of CPU so far, stretch is 3 and the wall limit 12 times
    // limit_; up to a stretch of 2.5 the factor stays 10.
    const auto wallLimitNs =
        static_cast<std::int64_t>(std::max(10.0, 4.0 * stretch) * static_cast<double>(limitNs));
    // A changed stamp means the figures may mix two events, so they are dropped until the next 50
    // ms tick.
    if (handedWallNs_ != at) continue;  // answered meanwhile
    char figures[160];
    if (cpu > limitNs) {
      std::snprintf(figures, sizeof figures,
                    "%lld ms of its CPU time after the last event (%lld ms on the clock)",
                    static_cast<long long>(limit_.count()), static_cast<long long>(wall / 1'000'000));
      log_.fail(std::string("the program did not ask for input again within ") + figures);
    }
    if (wall > wallLimitNs) {
      std::snprintf(figures, sizeof figures,
                    "%lld ms on the clock after the last event (%lld ms of CPU time; the limit is "
                    "%lld ms x %.1f, the walk's measured stretch %.1f)",
                    static_cast<long long>(wall / 1'000'000),
                    static_cast<long long>(cpu / 1'000'000),
                    static_cast<long long>(limit_.count()), std::max(10.0, 4.0 * stretch),
                    stretch);
      log_.fail(std::string("the program did not ask for input again within ") + figures);
    }
  }
}

}  // namespace ventrask::walk
