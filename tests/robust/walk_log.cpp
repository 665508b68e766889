#include "walk_log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ventrask::walk {

WalkLog::WalkLog(std::uint64_t seed, std::filesystem::path reproFile, std::filesystem::path dataDir)
    : seed_(seed), reproFile_(std::move(reproFile)), dataDir_(std::move(dataDir)) {}

void WalkLog::startRun() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  ++run_;
}

void WalkLog::add(const std::string& line, long eventNumber) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
  eventNumber_ = eventNumber;
}

void WalkLog::writeLocked() {
  std::ofstream out(reproFile_, std::ios::binary | std::ios::trunc);
  out << "# random walk, seed " << seed_ << ", program run " << run_ << ", up to event "
      << eventNumber_ << "\n# ventrask-replay --dir " << dataDir_.string() << " "
      << reproFile_.string() << "\n";
  for (const auto& l : lines_) out << l << '\n';
}

void WalkLog::writeReproduction() {
  // Called while dying: never wait on a lock the failing thread may hold.
  if (!mutex_.try_lock()) return;
  writeLocked();
  std::fprintf(stderr, "random walk: seed %llu, run %d, event %ld; reproduction in %s\n",
               static_cast<unsigned long long>(seed_), run_, eventNumber_, reproFile_.c_str());
  mutex_.unlock();
}

void WalkLog::fail(const std::string& message) {
  // What the walk printed before (its figures: the peak memory against its bound) comes first.
  std::fflush(stdout);
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    std::fprintf(stderr, "random walk FAILED: %s\n", message.c_str());
    if (lock.owns_lock()) {
      std::fprintf(stderr, "seed %llu, program run %d, event %ld; the run's last lines:\n",
                   static_cast<unsigned long long>(seed_), run_, eventNumber_);
      const std::size_t from = lines_.size() > 20 ? lines_.size() - 20 : 0;
      for (std::size_t i = from; i < lines_.size(); ++i)
        std::fprintf(stderr, "  %s\n", lines_[i].c_str());
      writeLocked();
      std::fprintf(stderr, "the whole run as a replay script: %s\n", reproFile_.c_str());
    }
  }
  std::fflush(stderr);
  // A plain exit status, not a signal: the tests of the walk's own checks read its message.
  std::_Exit(3);
}

}  // namespace ventrask::walk
