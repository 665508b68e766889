// The searches of the BrAPI service kept for GET search/<entity>/{searchResultsDbId}: a POST's
// conditions (not its results, which are found again on the snapshot of the moment, so the
// store stays small) under a random id. Bounded in count and bytes; the oldest go first, and
// a search is forgotten after kLifetime. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "api/brapi_request.h"

namespace ventrask::brapi {

class SearchStore {
 public:
  static constexpr std::size_t kMaxSearches = 2000;
  static constexpr std::size_t kMaxBytes = 8 << 20;
  static constexpr std::chrono::minutes kLifetime{30};

  struct Search {
    std::string service;  // "search/germplasm"
    Criteria criteria;
  };

  SearchStore();
  // Keeps the search and gives its id.
  std::string put(std::string_view service, const Criteria& criteria);
  // The search with that id, of that service, if it is still kept.
  std::optional<Search> get(std::string_view service, std::string_view id) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    std::string id;
    Clock::time_point stored;
    std::size_t bytes;
    Search search;
  };
  void dropExpired(Clock::time_point now) const;

  mutable std::mutex mutex_;
  mutable std::deque<Entry> entries_;  // oldest first
  mutable std::size_t bytes_ = 0;
  std::mt19937_64 random_;
};

}  // namespace ventrask::brapi
