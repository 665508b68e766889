// The bytes of HTTP answers waiting to be written, server-wide. A connection holds one answer
// at a time (it reads no next request before its answer is out), charged here until it is
// written; a new answer while the budget is spent is refused with 503 instead of being
// built and held, so clients that never read cannot make the server buffer without bound.
#pragma once

#include <atomic>
#include <cstddef>

namespace ventrask {

class WriteBudget {
 public:
  explicit WriteBudget(std::size_t bytes) : total_(bytes) {}

  bool spent() const { return waiting_.load() >= total_; }
  void charge(std::size_t bytes) { waiting_.fetch_add(bytes); }
  void refund(std::size_t bytes) { waiting_.fetch_sub(bytes); }
  std::size_t waiting() const { return waiting_.load(); }

 private:
  const std::size_t total_;
  std::atomic<std::size_t> waiting_{0};
};

}  // namespace ventrask
