// GET /stats (the collection in numbers, HTML with SVG charts), /stats/ID.csv (each of its
// tables) and /pages.css (the style sheet of the server-rendered pages). The statistics are
// computed in one pass over a snapshot of LineSnapshotSource the first time they are asked for and
// kept with that snapshot, so a page is written from the kept result; a changed file gives
// a new snapshot and one new pass.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "api/http_exchange.h"
#include "domain/line_snapshot.h"
#include "domain/collection_stats.h"
#include "export/stats_tables.h"

namespace ventrask {

// The one pass: every line of the snapshot (its records that are not empty).
CollectionStats collectionStatsOf(const LineSnapshot& snapshot);

// The selection a /stats query names, or the message of a 400 answer.
std::variant<StatsSelection, std::string> statsSelectionOf(std::string_view query);

class StatsService : public http::Service {
 public:
  explicit StatsService(std::shared_ptr<const LineSnapshotSource> source);
  std::optional<http::Response> handle(const http::Request& request) const override;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;

  // The statistics of the snapshot as it is now, computed once per snapshot.
  std::shared_ptr<const CollectionStats> current() const;

 private:
  std::shared_ptr<const LineSnapshotSource> source_;
  mutable std::mutex mutex_;
  mutable std::weak_ptr<const LineSnapshot> keptSnapshot_;
  mutable std::shared_ptr<const CollectionStats> kept_;
};

}  // namespace ventrask
