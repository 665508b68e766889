// The large answers of the data services kept per snapshot of kincs.csv, so that a full page
// or the full CSV is built (and gzipped) once and then sent to every client that asks: each
// answer under its target (path and query), with its gzip form. Everything kept belongs to one
// snapshot; the first answer of a newer one empties the cache. Bounded in count and bytes,
// oldest dropped first. Thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "api/http_exchange.h"
#include "domain/line_snapshot.h"

namespace ventrask::http {

class AnswerCache {
 public:
  static constexpr std::size_t kMaxAnswers = 128;
  static constexpr std::size_t kMaxBytes = 96 << 20;
  // Smaller answers are built again each time: it costs less than keeping them.
  static constexpr std::size_t kSmallestKept = 16 << 10;

  struct Kept {
    Response identity;
    Body gzip;  // null when the gzip form is not smaller
  };

  std::shared_ptr<const Kept> find(const FileKey& snapshot, const std::string& target) const;
  void keep(const FileKey& snapshot, const std::string& target, std::shared_ptr<const Kept> kept);

 private:
  struct Entry {
    std::string target;
    std::shared_ptr<const Kept> kept;
    std::size_t bytes;
  };
  mutable std::mutex mutex_;
  FileKey snapshot_;
  std::deque<Entry> entries_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace ventrask::http
