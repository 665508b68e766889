#include "line_query.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <ostream>
#include <unordered_map>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "csv_row.h"
#include "data/block_reader.h"
#include "data/locus.h"
#include "domain/line_match.h"
#include "screens/lookup/name_match.h"
#include "utf8_text.h"

namespace ventrask {

namespace {
constexpr int kSourceSlots = 7;

// Opens without blocking (a FIFO would wait for a writer) and closes again.
bool isReadableRegularFile(const std::filesystem::path& file, std::string& why) {
  OpenResult result;
  const int fd = openRegularFile(file, result);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  why = result == OpenResult::NotRegular ? "not a regular file" : std::strerror(errno);
  return false;
}
}  // namespace

// Seven significant digits, as the browser shows a single-precision value (printf's %.7g),
// without its leading blank. The shortest text that reads back as the value is the same
// text whenever it has seven significant digits or fewer and %.7g would not use an exponent,
// and it is much quicker to make, so it is tried first.
void appendSevenDigits(std::string& out, float value) {
  char text[64];
  const float magnitude = value < 0 ? -value : value;
  if (magnitude >= 1e-4f && magnitude < 1e7f) {
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    int significant = 0;
    bool leading = true;
    for (const char* c = text; c < end.ptr; ++c) {
      if (*c < '0' || *c > '9') continue;
      leading = leading && *c == '0';
      if (!leading) ++significant;
    }
    if (end.ec == std::errc() && significant <= 7) {
      out.append(text, end.ptr);
      return;
    }
  }
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7);
  out.append(text, end.ptr);
}

namespace {

void appendInteger(std::string& out, int value) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

// The Payne score depends only on the three HMW alleles; a file holds few distinct triples,
// so each is worked out once per run.
class PayneScores {
 public:
  explicit PayneScores(const ReferenceData& refs) : refs_(refs) {}

  const PayneResult& of(const LineRecord& record) {
    key_.clear();
    for (int locus = kGluA1; locus <= kGluD1; ++locus) {
      key_ += record.alleles[locus];
      key_ += '\0';
    }
    auto it = known_.find(key_);
    if (it == known_.end()) it = known_.emplace(key_, payneScore(record, refs_)).first;
    return it->second;
  }

 private:
  const ReferenceData& refs_;
  std::string key_;
  std::unordered_map<std::string, PayneResult> known_;
};

}  // namespace

std::variant<LineQuery, OptionError> LineQuery::make(const QueryOptions& options) {
  LineQuery query(options);
  if (!options.namesFile) return query;
  // A folder opens as an empty stream and a FIFO would block: only a regular file is a list.
  std::string why;
  if (!isReadableRegularFile(*options.namesFile, why))
    return OptionError{"cannot read the names file " + options.namesFile->string() + ": " + why};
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
  if (options_.anyAllele && !allelesMatch(record, options_.alleles)) return false;
  if (options_.country && !originMatches(record, *options_.country)) return false;
  if (useNames_ && !names_.contains(record.name)) return false;
  return true;
}

void appendCsvHeader(std::string& out) {
  CsvWriter csv(out);
  for (std::string_view column : {"position", "name", "origin"}) csv.field(column);
  for (int locus = 1; locus <= kLocusCount; ++locus) csv.field(locusName(locus));
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    csv.field(std::string(locusName(locus)) + " subunits");
  }
  for (std::string_view column : {"Payne score", "rmax", "ext", "sources"}) csv.field(column);
  csv.endRow();
}

void appendCsvRow(std::string& out, int position, const LineRecord& record,
                  const PayneResult& payne) {
  CsvWriter csv(out);
  appendInteger(csv.plainField(), position);
  csv.windows1252Field(record.name);
  csv.windows1252Field(record.origin);
  for (int locus = 1; locus <= kLocusCount; ++locus) csv.windows1252Field(record.alleles[locus]);
  for (int locus = kGluA1; locus <= kGluD1; ++locus) csv.windows1252Field(payne.subunits[locus]);
  std::string& score = csv.plainField();
  if (payne.valid()) appendSevenDigits(score, payne.score);
  std::string& rmax = csv.plainField();
  if (record.rmax > 0) appendSevenDigits(rmax, record.rmax);
  std::string& ext = csv.plainField();
  if (record.ext > 0) appendSevenDigits(ext, record.ext);
  // Only the first sourceCount slots are sources, and there are seven slots whatever the
  // count claims.
  std::string& sources = csv.plainField();
  const int used = std::clamp<int>(record.sourceCount, 0, kSourceSlots);
  for (int i = 1; i <= used; ++i) {
    if (i > 1) sources += ' ';
    appendInteger(sources, record.sourceRefs[i]);
  }
  csv.endRow();
}

int runQuery(const QueryOptions& options, std::ostream& out, std::ostream& err) {
  auto made = LineQuery::make(options);
  if (auto* error = std::get_if<OptionError>(&made)) {
    err << "ventrask-query: " << error->message << "\n";
    return 2;
  }
  const LineQuery& query = std::get<LineQuery>(made);
  const std::filesystem::path file = options.dir / "kincs.csv";
  // The browser reads a missing file, a folder or a device as empty records; a query of
  // it would only mislead.
  std::string why;
  if (!isReadableRegularFile(file, why)) {
    err << "ventrask-query: cannot read " << file.string() << ": " << why << "\n";
    return 2;
  }
  ReferenceData refs;
  refs.load();
  PayneScores scores(refs);
  LineDatabase db(file);
  LineRecord record;
  // Written out in pieces, so the buffer's pages are reused rather than new ones touched.
  constexpr std::size_t kPiece = 1 << 16;
  std::string text;
  text.reserve(2 * kPiece);
  auto write = [&] {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  };
  appendCsvHeader(text);
  db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    db.next(record);
    if (!query.matches(record)) continue;
    appendCsvRow(text, position, record, scores.of(record));
    if (text.size() >= kPiece) write();
  }
  db.close();
  write();
  out.flush();
  if (!out) {
    err << "ventrask-query: cannot write the output\n";
    return 2;
  }
  return 0;
}

}  // namespace ventrask
