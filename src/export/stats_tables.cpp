/*
 * Turns the kept collection statistics into tables of text cells with their charts, and writes a
 * table out as CSV. statsTable picks a builder by id, and statsTables runs it over the ids of
 * statsTableIds in page order. Builders that show one group find it through groupOf, which falls
 * back to an empty group, while the country tables walk the countries instead. A chart refers to
 * its table's columns and rows by index, so a column that moves in a header must move in the rows
 * and the charts too.
 */
#include "export/stats_tables.h"

#include <charconv>
#include <cstdio>

#include "export/csv_row.h"
#include "export/line_csv.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

namespace {

// Changes only A to Z, whatever the locale, as the result becomes part of a table id: "Glu-A1"
// gives "glu-a1".
std::string lowerLocusId(int locus) {
  std::string id(locusName(locus));
  for (char& c : id) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return id;
}

// The text and the charted value come from the same int, so a bar cannot disagree with its cell.
StatsCell number(int value) { return StatsCell{std::to_string(value), static_cast<double>(value)}; }

// The text is rounded to one decimal but the value is not: 1 of 3 shows "33.3" and draws 33.333. A
// whole of 0 gives 0 in both instead of a division by zero.
StatsCell percent(int part, int whole) {
  return StatsCell{percentText(part, whole), whole > 0 ? 100.0 * part / whole : 0.0};
}

// The value stays 0, so a text column is of no use among a chart's valueColumns.
StatsCell text(std::string utf8) { return StatsCell{std::move(utf8), 0}; }

StatsChart chartOf(std::vector<int> columns, std::vector<std::string> series, std::string title,
                   int maxBars = 100) {
  StatsChart chart;
  chart.valueColumns = std::move(columns);
  chart.seriesNames = std::move(series);
  chart.title = std::move(title);
  chart.maxBars = maxBars;
  return chart;
}

// An empty origin gets a visible label, so that its row and bar are not nameless. Other origins
// are converted, as the cells hold UTF-8 and the statistics Windows-1252.
std::string countryText(std::string_view origin) {
  return origin.empty() ? "(no origin)" : windows1252ToUtf8(origin);
}

// The switch has no default, so a compiler can warn when a new kind lacks a text; the last return
// serves only values outside the enumerators.
std::string_view kindText(AlleleKind kind) {
  switch (kind) {
    case AlleleKind::Code: return "code";
    case AlleleKind::Alternatives: return "alternatives";
    case AlleleKind::Absent: return "locus absent";
    case AlleleKind::Empty: return "empty field";
  }
  return "";
}

// The words that follow a number in a caption, such as "durum lines of" and the country. An empty
// country that is selected still counts as a selection and reads "(no origin)".
std::string whose(const StatsSelection& s) {
  std::string text;
  switch (s.species) {
    case Species::All: text = "lines"; break;
    case Species::Bread: text = "bread wheat lines"; break;
    case Species::Durum: text = "durum lines"; break;
  }
  if (s.country) text += " of " + countryText(*s.country);
  return text;
}

// Static because groupOf hands out a reference to it, which must stay valid after the call.
const GroupStats& emptyGroup() {
  static const GroupStats empty;
  return empty;
}

// The result refers into stats, or to the shared empty group when the selection has none. It must
// therefore not outlive stats.
const GroupStats& groupOf(const CollectionStats& stats, const StatsSelection& s, Species species) {
  const GroupStats* group = stats.group(s.country, species);
  return group ? *group : emptyGroup();
}

// The locus counts from 1 and indexes the group's allele lists directly, so the caller must keep
// it within 1 to kLocusCount, as statsTable does. Percentages are of all the group's lines, those
// with an absent locus or an empty field included.
StatsTable alleleTable(const CollectionStats& stats, const StatsSelection& s, int locus) {
  const GroupStats& group = groupOf(stats, s, s.species);
  StatsTable table;
  table.id = "alleles-" + lowerLocusId(locus);
  table.caption = std::string(locusName(locus)) + " alleles among " +
                  std::to_string(group.lines) + " " + whose(s);
  table.note =
      "A field with alternatives such as a/b (a line heterogeneous at the locus) is counted as "
      "its own category (light bars); \"-\" marks an absent locus and an empty field (grey "
      "bars, last) is shown apart.";
  table.header = {"allele", "kind", "lines", "percent"};
  for (const AlleleCount& count : group.alleles[locus]) {
    table.rows.push_back({text(count.kind == AlleleKind::Empty ? "(empty)"
                                                               : windows1252ToUtf8(count.code)),
                          text(std::string(kindText(count.kind))), number(count.lines),
                          percent(count.lines, group.lines)});
  }
  // The reference points into table.charts, so no other chart may be added while the loop below
  // still fills this one.
  StatsChart& chart = table.charts.emplace_back(chartOf({2}, {"lines"}, table.caption, 30));
  for (const AlleleCount& count : group.alleles[locus]) {
    // Runs before this row's colour is added, so the size of rowColours is the row's own index.
    // When 40 rows came before, 40 is stored and that bar is drawn although maxBars is 30.
    if (count.kind == AlleleKind::Absent || count.kind == AlleleKind::Empty)
      chart.alwaysRows.push_back(chart.rowColours.size());
    chart.rowColours.push_back(count.kind == AlleleKind::Code           ? "#3465a4"
                               : count.kind == AlleleKind::Alternatives ? "#729fcf"
                                                                        : "#888a85");
  }
  return table;
}

std::string scoreText(float score) {
  std::string out;
  appendSevenDigits(out, score);
  return out;
}

// A count by group: the selection's group in the "lines" column and, when both species are
// shown, its bread and durum parts beside it.
struct BySpecies {
  // References into the statistics, not copies: a BySpecies is meant for use while its table is
  // built.
  const GroupStats& group;
  const GroupStats& bread;
  const GroupStats& durum;
  bool split;

  // A row: its label, then count(g) of each group shown.
  template <class Count>
  void row(StatsTable& table, StatsCell label, Count count) const {
    // The order of the cells must match the header that bySpecies writes: label, lines, bread
    // wheat, durum wheat.
    std::vector<StatsCell> cells = {std::move(label), number(count(group))};
    if (split) {
      cells.push_back(number(count(bread)));
      cells.push_back(number(count(durum)));
    }
    table.rows.push_back(std::move(cells));
  }
};

// Writes the header of a count by group, the label column named first.
BySpecies bySpecies(StatsTable& table, const CollectionStats& stats, const StatsSelection& s,
                    std::string first) {
  // With a single species chosen, the lines column already holds that species' count, so the two
  // extra columns are left out. The flag returned here makes row leave out the same two cells.
  const bool split = s.species == Species::All;
  table.header = {std::move(first), "lines"};
  if (split) {
    table.header.push_back("bread wheat");
    table.header.push_back("durum wheat");
  }
  return {groupOf(stats, s, s.species), groupOf(stats, s, Species::Bread),
          groupOf(stats, s, Species::Durum), split};
}

// The rows are the scores found in the selected group. Each is then looked up in the species' own
// lists, so a score that only durum lines have shows 0 under bread wheat.
StatsTable payneScoresTable(const CollectionStats& stats, const StatsSelection& s) {
  const GroupStats& group = groupOf(stats, s, s.species);
  StatsTable table;
  table.id = "payne-scores";
  table.caption = "Payne scores of the " + std::to_string(group.payneValid) + " " + whose(s) +
                  " with a valid score";
  table.note = "A score averaged over alternatives (a/b) is shown as computed; the lines "
               "without a valid score are counted in the next table.";
  const BySpecies by = bySpecies(table, stats, s, "Payne score");
  // Compares floats for exact equality: the scores are matched as stored, and two that differ in
  // the last bit are different scores. A score the group lacks counts 0 lines.
  auto linesAt = [](const GroupStats& g, float score) {
    for (const auto& [value, lines] : g.payneScores)
      if (value == score) return lines;
    return 0;
  };
  // The score is copied into the lambda by name because C++17 does not let a lambda capture a
  // structured binding directly.
  for (const auto& [score, lines] : group.payneScores) {
    by.row(table, StatsCell{scoreText(score), score},
           [&, score = score](const GroupStats& g) { return linesAt(g, score); });
  }
  // Columns 2 and 3 exist only in a split table, so only then may charts refer to them.
  if (by.split) {
    table.charts.push_back(chartOf({1}, {"lines"}, "Payne scores: all " + whose(s)));
    table.charts.push_back(chartOf({2}, {"bread wheat"}, "Payne scores: bread wheat"));
    table.charts.push_back(chartOf({3}, {"durum wheat"}, "Payne scores: durum wheat"));
  } else {
    table.charts.push_back(chartOf({1}, {"lines"}, table.caption));
  }
  return table;
}

StatsTable payneGapsTable(const CollectionStats& stats, const StatsSelection& s) {
  const GroupStats& group = groupOf(stats, s, s.species);
  StatsTable table;
  table.id = "payne-missing";
  table.caption = "Payne score: valid or not, and why, among " + std::to_string(group.lines) +
                  " " + whose(s);
  table.note = "The record view's rule: a score stands when every alternative of Glu-A1, "
               "Glu-B1 and Glu-D1 is in the catalogue and has a score. A line is counted under "
               "the first reason that applies.";
  const BySpecies by = bySpecies(table, stats, s, "Payne score");
  // The value parameter is auto since every lambda has its own type; by.row calls it once for each
  // group shown.
  auto row = [&](std::string label, auto value) { by.row(table, text(std::move(label)), value); };
  row("valid", [](const GroupStats& g) { return g.payneValid; });
  // The order is that of the indexes in payneGaps. When kPayneGapCount grows, a text must be added
  // here, or the last entry is a null pointer that cannot become a string.
  const char* reasons[kPayneGapCount] = {
      "none: a Glu-A1, Glu-B1 or Glu-D1 field is empty",
      "none: a Glu-A1, Glu-B1 or Glu-D1 locus is absent (-)",
      "none: an allele code is not in the catalogue",
      "none: an allele has no Payne score in the catalogue"};
  for (int gap = 0; gap < kPayneGapCount; ++gap)
    row(reasons[gap], [gap](const GroupStats& g) { return g.payneGaps[gap]; });
  table.charts.push_back(chartOf({1}, {"lines"}, table.caption));
  return table;
}

StatsTable countriesTable(const CollectionStats& stats, const StatsSelection& s) {
  StatsTable table;
  table.id = "countries";
  table.caption = "1B/1R and durum " + whose(s) + " by country";
  if (!s.country) table.caption = "1B/1R and durum lines by country";
  table.note = "1B/1R as the web API says it: present when Glu-B3 is j, possible when one of "
               "its alternatives is j, absent for any other code, not given when Glu-B3 is empty.";
  table.header = {"country", "lines", "durum", "1B/1R present", "1B/1R possible",
                  "1B/1R absent", "1B/1R not given"};
  // The enumerator's number is the index into bySpecies, so the order of Species and of that array
  // must stay the same.
  const int species = static_cast<int>(s.species);
  for (const CountryStats& country : stats.countries) {
    if (s.country && country.country != *s.country) continue;
    const GroupStats& g = country.bySpecies[species];
    // A country without lines of the chosen species gets no row; one that has lines but no 1B/1R
    // stays, with zeros.
    if (g.lines == 0) continue;
    using R = RyeTranslocation;
    table.rows.push_back({text(countryText(country.country)), number(g.lines), number(g.durum),
                          number(g.rye[static_cast<int>(R::Present)]),
                          number(g.rye[static_cast<int>(R::Possible)]),
                          number(g.rye[static_cast<int>(R::Absent)]),
                          number(g.rye[static_cast<int>(R::Unknown)])});
  }
  // Columns 3 to 6 are the four 1B/1R counts. The series names follow the same order, and the bars
  // are stacked.
  table.charts.push_back(chartOf({3, 4, 5, 6},
                          {"present", "possible", "absent", "not given"},
                          "1B/1R by country"));
  table.charts.push_back(chartOf({2}, {"durum"}, "Durum lines by country"));
  return table;
}

// Sets one allele code against the countries. The selected country plays no part in the rows;
// species, locus, code and least number of lines do.
StatsTable compareTable(const CollectionStats& stats, const StatsSelection& s) {
  StatsTable table;
  table.id = "compare";
  const std::string allele = std::string(locusName(s.compareLocus)) + " " +
                             windows1252ToUtf8(s.compareCode);
  // The country is dropped from a copy so that whose does not add "of" and a country to a caption
  // about all of them.
  StatsSelection everywhere = s;
  everywhere.country.reset();
  table.caption = allele + " across the countries with at least " +
                  std::to_string(s.compareMinLines) + " " + whose(everywhere);
  table.note = "The share of each country's lines whose field is exactly this code.";
  table.header = {"country", "lines", "with " + allele, "percent"};
  // The percentage is taken within the country, not the collection: 5 lines with the allele out of
  // 40 show "12.5".
  for (const CountryShare& share : alleleAcrossCountries(stats, s.species, s.compareLocus,
                                                         s.compareCode, s.compareMinLines)) {
    table.rows.push_back({text(countryText(share.country)), number(share.lines),
                          number(share.withAllele), percent(share.withAllele, share.lines)});
  }
  table.charts.push_back(chartOf({3}, {"percent"}, "Share of " + allele + " by country (percent)"));
  return table;
}

}  // namespace

std::string_view speciesText(Species species) {
  switch (species) {
    case Species::All: return "all";
    case Species::Bread: return "bread";
    case Species::Durum: return "durum";
  }
  return "all";
}

// Compares with speciesText itself, so the two directions cannot drift apart. The match is exact:
// "Bread" gives none.
std::optional<Species> speciesNamed(std::string_view text) {
  for (Species s : {Species::All, Species::Bread, Species::Durum})
    if (text == speciesText(s)) return s;
  return std::nullopt;
}

// The buffer has room to spare: even the largest int over a whole of 1 makes only 14 characters.
std::string percentText(int part, int whole) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", whole > 0 ? 100.0 * part / whole : 0.0);
  return out;
}

// The whole text must be a number: "20x" fails because parsing stops before the end, and an empty
// or overflowing text sets ec. "0" and "100001" parse but fall outside the range.
std::optional<int> compareMinLinesOf(std::string_view text) {
  int min = 0;
  const auto end = std::from_chars(text.data(), text.data() + text.size(), min);
  if (end.ec != std::errc() || end.ptr != text.data() + text.size() || min < 1 ||
      min > kCompareMaxMinLines)
    return std::nullopt;
  return min;
}

// Each id listed here must be known to statsTable, because statsTables uses its result without a
// check.
std::vector<std::string> statsTableIds() {
  std::vector<std::string> ids;
  for (int locus = 1; locus <= kLocusCount; ++locus) ids.push_back("alleles-" + lowerLocusId(locus));
  for (const char* id : {"payne-scores", "payne-missing", "countries", "compare"}) ids.push_back(id);
  return ids;
}

// Only the table asked for is built. The allele ids are formed just as in statsTableIds, so a
// change to one must be made in both and in alleleTable.
std::optional<StatsTable> statsTable(const CollectionStats& stats, const StatsSelection& selection,
                                     std::string_view id) {
  for (int locus = 1; locus <= kLocusCount; ++locus)
    if (id == "alleles-" + lowerLocusId(locus)) return alleleTable(stats, selection, locus);
  if (id == "payne-scores") return payneScoresTable(stats, selection);
  if (id == "payne-missing") return payneGapsTable(stats, selection);
  if (id == "countries") return countriesTable(stats, selection);
  if (id == "compare") return compareTable(stats, selection);
  return std::nullopt;
}

std::vector<StatsTable> statsTables(const CollectionStats& stats, const StatsSelection& selection) {
  std::vector<StatsTable> tables;
  for (const std::string& id : statsTableIds()) tables.push_back(*statsTable(stats, selection, id));
  return tables;
}

// Writes the cells' texts for all rows; the chart values, caption, note and maxBars have no effect
// on the CSV. Each row has its own CsvWriter, all appending to the same out.
void appendStatsCsv(std::string& out, const StatsTable& table) {
  CsvWriter header(out);
  for (const std::string& column : table.header) header.field(column);
  header.endRow();
  for (const auto& row : table.rows) {
    CsvWriter csv(out);
    for (const StatsCell& cell : row) csv.field(cell.text);
    csv.endRow();
  }
}

}  // namespace ventrask
