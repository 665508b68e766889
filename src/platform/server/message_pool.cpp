/*
 * Recycles string storage through two stores: small_, a stack whose total capacity is tracked in
 * smallBytes_, and large_, one oversized buffer. A message's note call must precede the endUpdate
 * that closes its update, since endUpdate judges largest_ and then clears it. take records the
 * low-water mark by which endUpdate later trims the stack.
 */
#include "platform/server/message_pool.h"

#include <algorithm>
#include <utility>

namespace ventrask {

namespace {
// A string's storage of its own starts past what it holds inside itself.
const std::size_t kInlineCapacity = std::string().capacity();
}  // namespace

std::string MessagePool::take() {
  std::string buffer;
  if (large_.capacity() > kKeptBytes) {
    buffer.swap(large_);
  } else if (!small_.empty()) {
    buffer.swap(small_.back());
    small_.pop_back();
    smallBytes_ -= buffer.capacity();
    fewest_ = std::min(fewest_, small_.size());
  }
  buffer.clear();
  return buffer;
}

void MessagePool::give(std::string buffer) {
  const std::size_t capacity = buffer.capacity();
  if (capacity <= kInlineCapacity) return;
  if (capacity > kKeptBytes) {
    // smallUpdates_ starts at the limit, so until note reports a message over kKeptBytes, an
    // oversized buffer is freed here.
    const bool wanted = largest_ > kKeptBytes || smallUpdates_ < kUpdatesBeforeTrim;
    if (wanted && capacity > large_.capacity()) large_.swap(buffer);
    return;  // the other one is freed
  }
  if (small_.size() >= kMaxBuffers || smallBytes_ + capacity > kKeptBytes) return;
  smallBytes_ += capacity;
  small_.push_back(std::move(buffer));
}

void MessagePool::note(std::size_t bytes) { largest_ = std::max(largest_, bytes); }

void MessagePool::endUpdate() {
  smallUpdates_ = largest_ > kKeptBytes ? 0 : std::min(smallUpdates_ + 1, kUpdatesBeforeTrim);
  largest_ = 0;
  if (smallUpdates_ >= kUpdatesBeforeTrim && large_.capacity() > kKeptBytes)
    std::string().swap(large_);
  if (++updates_ < kUpdatesBeforeTrim) return;
  // The bottom of the stack is what no take reached.
  for (std::size_t i = 0; i < fewest_; ++i) smallBytes_ -= small_[i].capacity();
  // If small_ fell to 6 buffers at its lowest and now holds 10, the 6 at the bottom go. fewest_
  // never exceeds small_.size(), so the range is valid.
  small_.erase(small_.begin(), small_.begin() + std::ptrdiff_t(fewest_));
  updates_ = 0;
  fewest_ = small_.size();
}

std::size_t MessagePool::keptBytes() const {
  return smallBytes_ + (large_.capacity() > kKeptBytes ? large_.capacity() : 0);
}

}  // namespace ventrask
