// Progress of a pass over the line database, offered to the window every 500 records, but
// only once the pass has lasted longer than a frame: a pass that ends within that time puts
// its screen up whole, with no half-drawn frame composed on the way.
#pragma once

#include <chrono>

#include "display/input.h"

namespace ventrask {

class PassProgress {
 public:
  explicit PassProgress(Input& input) : input_(input), started_(Clock::now()) {}

  void at(int position) {
    if (position % 500 == 0 && Clock::now() - started_ >= kQuietPass) input_.progress();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kQuietPass = std::chrono::milliseconds(16);

  Input& input_;
  Clock::time_point started_;
};

}  // namespace ventrask
