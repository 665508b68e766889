// The collection statistics as tables of texts: the one form every front end shows them in
// (the /stats page's HTML tables and charts, its CSV files, ventrask-query --stats), so the
// CSV always equals the table. A table is chosen by its id; a selection (a country, a
// species, the allele to compare) picks the group of the kept statistics it shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/collection_stats.h"

namespace ventrask {

struct StatsCell {
  std::string text;  // UTF-8, as shown and as written to the CSV
  double value = 0;  // the number a chart draws, for numeric cells
};

// How a table is drawn: bars of valueColumns (stacked when several) labelled by column 0,
// the first maxBars rows and alwaysRows (the table always holds them all).
struct StatsChart {
  std::vector<int> valueColumns;
  std::vector<std::string> seriesNames;
  std::string title;
  int maxBars = 100;
  std::vector<std::size_t> alwaysRows;  // drawn beyond maxBars too (the categories shown apart)
  std::vector<std::string> rowColours;  // by row, when rows differ in kind; else empty
};

struct StatsTable {
  std::string id;       // "alleles-glu-a1", "payne-scores", ... (the CSV is /stats/ID.csv)
  std::string caption;  // UTF-8
  std::string note;     // what the reader should know to read it, or empty
  std::vector<std::string> header;
  std::vector<std::vector<StatsCell>> rows;
  std::vector<StatsChart> charts;
};

struct StatsSelection {
  std::optional<std::string> country;  // Windows-1252; none: every line
  Species species = Species::All;
  int compareLocus = kGluD1;
  std::string compareCode = "d";  // Windows-1252
  int compareMinLines = 20;
};

inline constexpr int kCompareMaxMinLines = 100000;
// The compare table's least number of lines from its text (digits, 1 to the maximum).
std::optional<int> compareMinLinesOf(std::string_view text);

// The ids in page order.
std::vector<std::string> statsTableIds();
// The table with that id for the selection; none for an unknown id.
std::optional<StatsTable> statsTable(const CollectionStats& stats, const StatsSelection& selection,
                                     std::string_view id);
std::vector<StatsTable> statsTables(const CollectionStats& stats, const StatsSelection& selection);

std::string_view speciesText(Species species);  // "all", "bread", "durum"
std::optional<Species> speciesNamed(std::string_view text);
// "12.3": one decimal, as every percentage is shown.
std::string percentText(int part, int whole);

// The table as CSV (RFC 4180, UTF-8, CR LF), header first, appended to out.
void appendStatsCsv(std::string& out, const StatsTable& table);

}  // namespace ventrask
