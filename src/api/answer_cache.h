// The large answers of the data services kept per snapshot of kincs.csv, so that a full page
// or the full CSV is built (and gzipped) once and then sent to every client that asks: each
// answer under its target (path and query), with its gzip form. Everything kept belongs to one
// snapshot; the first answer of a newer one empties the cache. Bounded in count and bytes,
// oldest dropped first. Thread-safe.
// Built once also when many ask at once: the first asker of a target not kept is given the
// build (a Flight), and those who ask while it builds wait for its outcome on their own (data)
// thread, at most a bounded time. A builder that fails, or whose answer is not kept (an error,
// a small answer), lets them go, and each builds for itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "api/http_exchange.h"
#include "domain/line_snapshot.h"

namespace ventrask::http {

class AnswerCache {
 public:
  static constexpr std::size_t kMaxAnswers = 128;
  static constexpr std::size_t kMaxBytes = 96 << 20;
  // Smaller answers are built again each time: it costs less than keeping them.
  static constexpr std::size_t kSmallestKept = 16 << 10;
  // The longest a later asker waits for a build under way before building for itself.
  static constexpr std::chrono::seconds kLongestWait{10};

  struct Kept {
    Response identity;
    Body gzip;  // null when the gzip form is not smaller
  };

  // One build under way; waited for by those who ask for the same target meanwhile.
  class Flight {
   public:
    // The kept answer once the build is over; null when it failed, was not kept, or took
    // longer than the wait.
    std::shared_ptr<const Kept> wait(std::chrono::milliseconds longest) const;

   private:
    friend class AnswerCache;
    mutable std::mutex mutex_;
    mutable std::condition_variable over_;
    bool done_ = false;
    std::shared_ptr<const Kept> kept_;
  };

  // The right to build a target: given back by keep(), or, when the answer is not kept or
  // its build failed, when the last copy goes.
  class Build {
   public:
    Build() = default;
    Build(Build&& other) noexcept { *this = std::move(other); }
    Build& operator=(Build&&) noexcept;
    ~Build();
    explicit operator bool() const { return cache_ != nullptr; }

   private:
    friend class AnswerCache;
    void end(std::shared_ptr<const Kept> kept);
    AnswerCache* cache_ = nullptr;
    FileKey snapshot_;
    std::string target_;
    std::shared_ptr<Flight> flight_;
  };

  // What a GET of a target finds: the kept answer; or a build under way to wait for; or,
  // when neither, the build itself (the caller builds, then keep()s or drops it).
  struct Claim {
    std::shared_ptr<const Kept> kept;
    std::shared_ptr<const Flight> building;
    Build build;
  };

  Claim claim(const FileKey& snapshot, const std::string& target);
  std::shared_ptr<const Kept> find(const FileKey& snapshot, const std::string& target) const;
  void keep(const FileKey& snapshot, const std::string& target, std::shared_ptr<const Kept> kept);
  // Keeps the built answer and hands it to those waiting for the build.
  void keep(Build build, std::shared_ptr<const Kept> kept);

  // How many builds of a target not kept were handed out (a statistic for tests and logs).
  std::size_t buildsStarted() const;

 private:
  struct Entry {
    std::string target;
    std::shared_ptr<const Kept> kept;
    std::size_t bytes;
  };
  struct Building {
    std::string target;
    std::shared_ptr<Flight> flight;
  };
  void forgetFlight(const FileKey& snapshot, const std::string& target, const Flight* flight);
  const Entry* findLocked(const FileKey& snapshot, const std::string& target) const;

  mutable std::mutex mutex_;
  FileKey snapshot_;
  std::deque<Entry> entries_;  // oldest first
  std::size_t bytes_ = 0;
  // Builds under way, of any snapshot (few: at most one per data thread).
  std::deque<std::pair<FileKey, Building>> building_;
  std::size_t buildsStarted_ = 0;
};

}  // namespace ventrask::http
