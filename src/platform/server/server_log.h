// The server's log: one line per event, whole lines even when many threads write.
#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace ventrask {

class ServerLog {
 public:
  explicit ServerLog(std::ostream& out) : out_(out) {}

  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    out_ << "ventrask-server: " << text << '\n' << std::flush;
  }

 private:
  std::ostream& out_;
  std::mutex mutex_;
};

}  // namespace ventrask
