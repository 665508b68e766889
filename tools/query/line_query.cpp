#include "line_query.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>

#include "csv_row.h"
#include "data/line_match.h"
#include "data/locus.h"
#include "screens/lookup/name_match.h"
#include "screens/lookup/payne_score.h"
#include "screens/search/allele_search.h"
#include "utf8_text.h"

namespace ventrask {
namespace {

constexpr int kSourceSlots = 7;

// Seven significant digits, as the browser shows a single-precision value, without its
// leading blank.
std::string numberField(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return text;
}

}  // namespace

std::variant<LineQuery, OptionError> LineQuery::make(const QueryOptions& options) {
  LineQuery query(options);
  if (!options.namesFile) return query;
  std::ifstream in(*options.namesFile, std::ios::binary);
  if (!in) return OptionError{"cannot read the names file " + options.namesFile->string()};
  query.useNames_ = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) query.names_.insert(typedText(line));
  }
  return query;
}

bool LineQuery::matches(const LineRecord& record) const {
  if (options_.namePrefix && !nameMatches(record.name, *options_.namePrefix)) return false;
  if (options_.anyAllele && !matchesSelection(record, options_.alleles)) return false;
  if (options_.country && !originMatches(record, *options_.country)) return false;
  if (useNames_ && !names_.contains(record.name)) return false;
  return true;
}

std::string csvHeader() {
  CsvRow row;
  for (std::string_view column : {"position", "name", "origin"}) row.add(column);
  for (int locus = 1; locus <= kLocusCount; ++locus) row.add(locusName(locus));
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    row.add(std::string(locusName(locus)) + " subunits");
  }
  for (std::string_view column : {"Payne score", "rmax", "ext", "sources"}) row.add(column);
  return row.take();
}

std::string csvRow(int position, const LineRecord& record, const ReferenceData& refs) {
  CsvRow row;
  row.add(std::to_string(position));
  row.add(windows1252ToUtf8(record.name));
  row.add(windows1252ToUtf8(record.origin));
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    row.add(windows1252ToUtf8(record.alleles[locus]));
  }
  const PayneResult payne = payneScore(record, refs);
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    row.add(windows1252ToUtf8(payne.subunits[locus]));
  }
  row.add(payne.valid() ? numberField(payne.score) : "");
  row.add(record.rmax > 0 ? numberField(record.rmax) : "");
  row.add(record.ext > 0 ? numberField(record.ext) : "");
  // Only the first sourceCount slots are sources, and there are seven slots whatever the
  // count claims.
  std::string sources;
  const int used = std::clamp<int>(record.sourceCount, 0, kSourceSlots);
  for (int i = 1; i <= used; ++i) {
    if (i > 1) sources += ' ';
    sources += std::to_string(record.sourceRefs[i]);
  }
  row.add(sources);
  return row.take();
}

int runQuery(const QueryOptions& options, std::ostream& out, std::ostream& err) {
  auto made = LineQuery::make(options);
  if (auto* error = std::get_if<OptionError>(&made)) {
    err << "ventrask-query: " << error->message << "\n";
    return 2;
  }
  const LineQuery& query = std::get<LineQuery>(made);
  const std::filesystem::path file = options.dir / "kincs.csv";
  // The browser reads a missing file as empty records; a query of it would only mislead.
  if (!std::ifstream(file, std::ios::binary)) {
    err << "ventrask-query: cannot read " << file.string() << "\n";
    return 2;
  }
  ReferenceData refs;
  refs.load();
  LineDatabase db(file);
  LineRecord record;
  std::string text = csvHeader();
  db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    db.next(record);
    if (query.matches(record)) text += csvRow(position, record, refs);
  }
  db.close();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    err << "ventrask-query: cannot write the output\n";
    return 2;
  }
  return 0;
}

}  // namespace ventrask
