#include "api/answer_cache.h"

namespace ventrask::http {

std::shared_ptr<const AnswerCache::Kept> AnswerCache::find(const FileKey& snapshot,
                                                           const std::string& target) const {
  std::lock_guard lock(mutex_);
  if (!(snapshot == snapshot_)) return nullptr;
  for (const Entry& e : entries_)
    if (e.target == target) return e.kept;
  return nullptr;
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
  while (!entries_.empty() && (entries_.size() >= kMaxAnswers || bytes_ + bytes > kMaxBytes)) {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
  }
  entries_.push_back({target, std::move(kept), bytes});
  bytes_ += bytes;
}

}  // namespace ventrask::http
