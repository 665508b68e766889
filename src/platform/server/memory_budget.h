// The server's memory for sessions: one budget of bytes that every session draws on. A new
// session takes the cost of a version-2 session at scale 1 at the door (so that any session
// can always compose at least at scale 1), and its share comes back when its program ends. A
// version-2 session's share follows its scale, since its frame buffers grow with the frame's
// pixels: when the scale a page asks for does not fit what is left, the session composes at
// the highest scale that does. A version-3 session composes nothing and holds a small fixed
// share. The costs come from scripts/session-memory's figures (docs/server.md).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace ventrask {

// What a session of this wire version costs at this scale, in bytes.
std::uint64_t sessionCost(int wireVersion, double scale);

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t total) : total_(total) {}

  // Takes bytes when they fit what is left; false (nothing taken) otherwise.
  bool take(std::uint64_t bytes);
  // Takes bytes even past the total: for a session that must go on (the budget then refuses
  // others until it is back within).
  void force(std::uint64_t bytes);
  void giveBack(std::uint64_t bytes);

  std::uint64_t total() const { return total_; }
  std::uint64_t used() const { return used_.load(); }
  std::uint64_t left() const {
    const std::uint64_t u = used_.load();
    return u >= total_ ? 0 : total_ - u;
  }

 private:
  const std::uint64_t total_;
  std::atomic<std::uint64_t> used_{0};
};

// The highest scale from wanted down to 1, in hundredths, at which a version-2 session that
// holds `held` bytes fits when `left` more are free; wanted itself when it is below 1 (a
// session never holds less than its scale-1 cost). None when even scale 1 does not fit.
std::optional<double> fittingScale(double wanted, std::uint64_t held, std::uint64_t left);

// One session's share of the budget, given back when destroyed.
class MemoryShare {
 public:
  // Adopts bytes already taken from budget (at the door).
  MemoryShare(MemoryBudget& budget, std::uint64_t held) : budget_(budget), held_(held) {}
  ~MemoryShare() { budget_.giveBack(held_); }
  MemoryShare(const MemoryShare&) = delete;
  MemoryShare& operator=(const MemoryShare&) = delete;

  // A version-2 session asks for wanted: the scale to compose at, which its share now pays
  // for. At least scale 1 (or wanted, below 1), even when that passes the budget.
  double composeScale(double wanted);
  // A version-3 session: the fixed share only.
  void composeNothing();
  std::uint64_t held() const { return held_; }

 private:
  // Moves the share to bytes; false when more were needed and they did not fit.
  bool moveTo(std::uint64_t bytes);

  MemoryBudget& budget_;
  std::uint64_t held_;
};

}  // namespace ventrask
