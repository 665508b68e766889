// The walk's record of the program run under way, as a replay script from its start, so a
// failure can be reproduced with ventrask-replay. fail() reports the failure with the seed,
// the event count and the last lines, writes the script to the reproduction file, and exits with
// status 3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace ventrask::walk {

class WalkLog {
 public:
  WalkLog(std::uint64_t seed, std::filesystem::path reproFile, std::filesystem::path dataDir);

  void startRun();
  void add(const std::string& line, long eventNumber);
  [[noreturn]] void fail(const std::string& message);
  // What fail() writes, without the message: for the sanitizers' death callback.
  void writeReproduction();

 private:
  void writeLocked();

  std::mutex mutex_;
  std::uint64_t seed_;
  std::filesystem::path reproFile_, dataDir_;
  std::vector<std::string> lines_;
  long eventNumber_ = 0;
  int run_ = 0;
};

}  // namespace ventrask::walk
