// The /stats page: a filter form (country, species, the allele to compare across
// countries), then every statistics table as its chart(s), its HTML table and a link to its
// CSV, all written from the same StatsTable so the three always agree.
#pragma once

#include <string>

#include "domain/collection_stats.h"
#include "export/stats_tables.h"

namespace ventrask::web {

// The selection as a query string ("country=Hungary&species=durum"), without '?'; the
// defaults are left out.
std::string selectionQuery(const StatsSelection& selection);

void appendStatsPage(std::string& out, const CollectionStats& stats,
                     const StatsSelection& selection, const std::string& basePath);

// One table with a caption and header cells; numeric cells right-aligned.
void appendHtmlTable(std::string& out, const StatsTable& table);

}  // namespace ventrask::web
