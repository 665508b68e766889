// A thread that fails the walk when the program, handed an event, does not ask for input
// again (a hang or a runaway loop). It counts the program thread's own CPU time, which a busy
// or slow machine does not stretch the way it stretches the clock: the limit is that much CPU
// time. A program blocked without using CPU is caught on the clock instead, after ten times the
// limit or four times the limit times the stretch the walk has measured so far (the clock
// time of its answered events over their CPU time), whichever is longer.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "walk_log.h"

namespace ventrask::walk {

class Watchdog {
 public:
  // Made on the thread that runs the program: that is the thread whose CPU time it counts.
  Watchdog(WalkLog& log, std::chrono::milliseconds limit);
  ~Watchdog();

  // The program was handed an event: its next ask must come within the limit.
  void handedOut();
  // The program asked for input: nothing is pending.
  void asked();

 private:
  void watch();
  std::int64_t programCpuNs() const;

  WalkLog& log_;
  std::chrono::milliseconds limit_;
  clockid_t programClock_{};
  // Set by the program's thread, read by the watchdog's; 0 while nothing is pending.
  std::atomic<std::int64_t> handedWallNs_{0};
  std::atomic<std::int64_t> handedCpuNs_{0};
  // The answered events' clock and CPU time, for the stretch.
  std::atomic<std::int64_t> answeredWallNs_{0};
  std::atomic<std::int64_t> answeredCpuNs_{0};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ventrask::walk
