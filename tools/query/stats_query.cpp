/*
 * Checks the options into a StatsSelection, feeds the records of kincs.csv to one builder and
 * prints the finished tables as CSV. Options are checked before the file is touched, so a bad one
 * is reported without reading any data. The text is built whole in memory, so nothing is written
 * to out until the pass over the records has ended.
 */
#include "stats_query.h"

#include <ostream>

#include <unistd.h>

#include "data/block_reader.h"
#include "domain/collection_stats.h"
#include "domain/empty_record.h"
#include "export/line_csv.h"
#include "export/stats_tables.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

namespace {

// Returns the message for the first bad option, or nothing once s is filled. The caller must have
// set options.stats, which is read here without a test.
std::optional<std::string> selectionOf(const QueryOptions& options, StatsSelection& s) {
  if (options.country) s.country = *options.country;
  if (options.species) {
    const auto species = speciesNamed(*options.species);
    if (!species) return "--species is all, bread or durum, not '" + *options.species + "'";
    s.species = *species;
  }
  if (options.compare) {
    const std::size_t equals = options.compare->find('=');
    // "Glu-D1=d" splits into "Glu-D1" and "d", while "Glu-D1=" is refused for its empty code.
    // Without an equals sign locus stays 0, which ends the test below before equals is used.
    const int locus = equals == std::string::npos ? 0 : locusNamed(options.compare->substr(0, equals));
    if (locus == 0 || equals + 1 >= options.compare->size())
      return "--compare wants LOCUS=CODE, for example Glu-D1=d, not '" + *options.compare + "'";
    s.compareLocus = locus;
    s.compareCode = typedText(options.compare->substr(equals + 1));
  }
  if (options.minLines) {
    const std::string& text = *options.minLines;
    const auto min = compareMinLinesOf(text);
    if (!min)
      return "--min is a number of lines from 1 to " + std::to_string(kCompareMaxMinLines) +
             ", not '" + text + "'";
    s.compareMinLines = *min;
  }
  if (!options.stats->empty()) {
    bool known = false;
    for (const std::string& id : statsTableIds()) known = known || id == *options.stats;
    if (!known) return "--stats: no table '" + *options.stats + "'";
  }
  return std::nullopt;
}

}  // namespace

int runStatsQuery(const QueryOptions& options, std::ostream& out, std::ostream& err) {
  StatsSelection selection;
  if (auto message = selectionOf(options, selection)) {
    err << "ventrask-query: " << *message << "\n";
    return 2;
  }
  const std::filesystem::path file = options.dir / "kincs.csv";
  OpenResult result;
  // The descriptor only proves that the file opens; db opens it again by path.
  const int fd = openRegularFile(file, result);
  if (fd < 0) {
    err << "ventrask-query: cannot read " << file.string() << "\n";
    return 2;
  }
  ::close(fd);
  ReferenceData refs;
  refs.load();
  PayneScores scores(refs);
  LineDatabase db(file);
  LineRecord record;
  CollectionStatsBuilder builder;
  db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    db.next(record);
    if (!isEmptyRecord(record)) builder.add(record, scores.of(record));
  }
  db.close();
  const CollectionStats stats = builder.finish();
  std::string text;
  if (options.stats->empty()) {
    for (const StatsTable& table : statsTables(stats, selection)) {
      text += table.id + "\r\n";
      appendStatsCsv(text, table);
      text += "\r\n";
    }
  } else {
    // The dereference relies on selectionOf having found this id among statsTableIds.
    appendStatsCsv(text, *statsTable(stats, selection, *options.stats));
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushing first lets the test below see a failure in writing buffered text.
  out.flush();
  if (!out) {
    err << "ventrask-query: cannot write the output\n";
    return 2;
  }
  return 0;
}

}  // namespace ventrask
