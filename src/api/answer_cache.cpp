/*
 * Keeps finished answers for one snapshot and lets a single caller build a missing one while
 * others wait. claim() hands out a kept answer, a build to wait for, or the build itself, whose
 * owner ends it through keep() or by destroying it. The cache's mutex guards the entries and the
 * list of builds; a flight has its own mutex for its outcome, and the two are not held together.
 */
#include "api/answer_cache.h"

#include <algorithm>

namespace ventrask::http {

std::shared_ptr<const AnswerCache::Kept> AnswerCache::Flight::wait(
    std::chrono::milliseconds longest) const {
  std::unique_lock lock(mutex_);
  // The predicate covers a build that ended before the wait began as well as false wake-ups.
  over_.wait_for(lock, longest, [&] { return done_; });
  return done_ ? kept_ : nullptr;
}

AnswerCache::Build& AnswerCache::Build::operator=(Build&& other) noexcept {
  if (this != &other) {
    // A build already held is ended first, or its waiters would sit out their full time. Clearing
    // other.cache_ keeps the moved-from object from ending the flight.
    end(nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
    snapshot_ = other.snapshot_;
    target_ = std::move(other.target_);
    flight_ = std::move(other.flight_);
  }
  return *this;
}

AnswerCache::Build::~Build() { end(nullptr); }

void AnswerCache::Build::end(std::shared_ptr<const Kept> kept) {
  AnswerCache* cache = std::exchange(cache_, nullptr);
  if (!cache) return;
  // Taken off the list before it is marked done, so a later claim() cannot join a finished flight.
  cache->forgetFlight(snapshot_, target_, flight_.get());
  {
    std::lock_guard lock(flight_->mutex_);
    flight_->done_ = true;
    flight_->kept_ = std::move(kept);
  }
  flight_->over_.notify_all();
}

const AnswerCache::Entry* AnswerCache::findLocked(const FileKey& snapshot,
                                                  const std::string& target) const {
  if (!(snapshot == snapshot_)) return nullptr;
  for (const Entry& e : entries_)
    if (e.target == target) return &e;
  return nullptr;
}

AnswerCache::Claim AnswerCache::claim(const FileKey& snapshot, const std::string& target) {
  Claim out;
  // The lookup and the new registration share one lock, so two askers at once cannot both be given
  // the build.
  std::lock_guard lock(mutex_);
  if (const Entry* e = findLocked(snapshot, target)) {
    out.kept = e->kept;
    return out;
  }
  for (const auto& [key, b] : building_) {
    if (key == snapshot && b.target == target) {
      out.building = b.flight;
      return out;
    }
  }
  auto flight = std::make_shared<Flight>();
  building_.emplace_back(snapshot, Building{target, flight});
  ++buildsStarted_;
  out.build.cache_ = this;
  out.build.snapshot_ = snapshot;
  out.build.target_ = target;
  out.build.flight_ = std::move(flight);
  return out;
}

void AnswerCache::forgetFlight(const FileKey& snapshot, const std::string& target,
                               const Flight* flight) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(building_.begin(), building_.end(), [&](const auto& b) {
    return b.first == snapshot && b.second.target == target && b.second.flight.get() == flight;
  });
  if (it != building_.end()) building_.erase(it);
}

std::shared_ptr<const AnswerCache::Kept> AnswerCache::find(const FileKey& snapshot,
                                                           const std::string& target) const {
  std::lock_guard lock(mutex_);
  const Entry* e = findLocked(snapshot, target);
  return e ? e->kept : nullptr;
}

void AnswerCache::keep(Build build, std::shared_ptr<const Kept> kept) {
  if (!build) return;
  // Stored before the flight leaves the list, so a claim() in between still finds the answer or
  // the flight. An answer too large to store still reaches the waiters.
  keep(build.snapshot_, build.target_, kept);
  build.end(std::move(kept));
}

void AnswerCache::keep(const FileKey& snapshot, const std::string& target,
                       std::shared_ptr<const Kept> kept) {
  const std::size_t bytes =
      target.size() + kept->identity.body->size() + (kept->gzip ? kept->gzip->size() : 0);
  if (bytes > kMaxBytes / 4) return;  // one answer never takes most of the room
  std::lock_guard lock(mutex_);
  if (!(snapshot == snapshot_)) {
    entries_.clear();
    bytes_ = 0;
    snapshot_ = snapshot;
  }
  for (const Entry& e : entries_)
    if (e.target == target) return;  // built twice at once: the first one stays
  // With 90 MiB held, a 10 MiB answer drops the oldest until 86 MiB or less remain.
  while (!entries_.empty() && (entries_.size() >= kMaxAnswers || bytes_ + bytes > kMaxBytes)) {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
  }
  entries_.push_back({target, std::move(kept), bytes});
  bytes_ += bytes;
}

std::size_t AnswerCache::buildsStarted() const {
  std::lock_guard lock(mutex_);
  return buildsStarted_;
}

}  // namespace ventrask::http
