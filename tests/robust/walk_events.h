// The random walk's input: a seeded generator of what a user can do, one replay-script line at
// a time (typed characters, Enter, ESC, Backspace, named keys, prefixes of names the data
// holds, and left, right and double clicks), with clicks biased to the cells the screens test:
// their markers, the rows and columns of their click ranges and the cells just beside them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/platform.h"

namespace ventrask::walk {

struct WalkStep {
  std::string line;                // the same input as a replay-script line
  std::vector<InputEvent> events;  // one, or two for a double click
};

// A block of console cells that some screen treats as one choice.
struct CellBlock {
  int column1, column2, row1, row2;
};
const std::vector<CellBlock>& screenCellBlocks();

class EventGenerator {
 public:
  // names: texts to type prefixes of (the names in the data), may be empty.
  EventGenerator(std::uint64_t seed, std::vector<std::string> names);

  WalkStep next();
  // Steps to hand out before any random one (a replay script's input lines, in order).
  void prepend(std::vector<WalkStep> steps);
  // True with probability percent / 100.
  bool chance(int percent) { return below(100) < percent; }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  WalkStep key(const std::string& name);
  WalkStep character();
  WalkStep namePrefix();
  WalkStep click(int column, int row);
  WalkStep clickOnBlock();
  WalkStep clickAnywhere();

  std::mt19937_64 rng_;
  std::vector<std::string> names_;
  std::vector<WalkStep> queued_;  // lines that must follow the last one (Enter after a name)
};

}  // namespace ventrask::walk
