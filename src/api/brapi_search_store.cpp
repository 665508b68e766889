/*
 * Keeps search conditions in a deque under one mutex that put and get both take. Each first drops
 * the expired entries; put then makes room by dropping from the front, and get scans for the id
 * and returns a copy. bytes_ must change with every push and pop for the byte limit to hold.
 */
#include "api/brapi_search_store.h"

namespace ventrask::brapi {

namespace {

// An estimate, not the exact memory used.
std::size_t bytesOf(const Criteria& criteria) {
  std::size_t bytes = sizeof(Criteria);
  for (const auto& [field, values] : criteria.fields) {
    bytes += field.size() + 64;
    for (const std::string& v : values) bytes += v.size() + sizeof(std::string);
  }
  return bytes;
}

}  // namespace

SearchStore::SearchStore() {
  std::random_device device;
  random_.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

// The caller must hold mutex_.
void SearchStore::dropExpired(Clock::time_point now) const {
  while (!entries_.empty() && now - entries_.front().stored > kLifetime) {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
  }
}

std::string SearchStore::put(std::string_view service, const Criteria& criteria) {
  static constexpr char kHex[] = "0123456789abcdef";
  Entry entry{{}, Clock::now(), bytesOf(criteria) + service.size(), {std::string(service), criteria}};
  std::lock_guard lock(mutex_);
  // Random, so one client cannot read another's search by counting.
  for (int half = 0; half < 2; ++half) {
    // Each 64-bit number gives 16 hex digits, so an id has 32.
    std::uint64_t bits = random_();
    for (int i = 0; i < 16; ++i, bits >>= 4) entry.id += kHex[bits & 15];
  }
  dropExpired(entry.stored);
  while (!entries_.empty() &&
         (entries_.size() >= kMaxSearches || bytes_ + entry.bytes > kMaxBytes)) {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
  }
  bytes_ += entry.bytes;
  // Copied before the entry is moved away.
  std::string id = entry.id;
  entries_.push_back(std::move(entry));
  return id;
}

std::optional<SearchStore::Search> SearchStore::get(std::string_view service,
                                                    std::string_view id) const {
  std::lock_guard lock(mutex_);
  dropExpired(Clock::now());
  for (const Entry& e : entries_)
    if (e.id == id && e.search.service == service) return e.search;
  return std::nullopt;
}

}  // namespace ventrask::brapi
