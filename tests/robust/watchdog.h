// A thread that fails the walk when the program, handed an event, does not ask for input
// again within the time limit (a hang or a runaway loop).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "walk_log.h"

namespace ventrask::walk {

class Watchdog {
 public:
  Watchdog(WalkLog& log, std::chrono::milliseconds limit);
  ~Watchdog();

  // The program was handed an event: its next ask must come within the limit.
  void handedOut();
  // The program asked for input: nothing is pending.
  void asked();

 private:
  void watch();

  WalkLog& log_;
  std::chrono::milliseconds limit_;
  std::atomic<std::int64_t> handedAt_{0};  // steady-clock ticks; 0 while nothing is pending
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ventrask::walk
