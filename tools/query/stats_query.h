// ventrask-query --stats: one pass of LineDatabase over kincs.csv into the collection
// statistics (the lines that are not empty records, as the server counts them), printed as
// the CSV tables of the server's /stats page.
#pragma once

#include <iosfwd>

#include "query_options.h"

namespace ventrask {

// Exit status: 0 done, 2 bad options or the file cannot be read.
int runStatsQuery(const QueryOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ventrask
