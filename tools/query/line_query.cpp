#include "line_query.h"

#include <fstream>
#include <ostream>

#include "utf8_text.h"

namespace ventrask {

std::variant<LineQuery, OptionError> LineQuery::make(const QueryOptions& options) {
  LineQuery query(options);
  if (!options.namesFile) return query;
  std::ifstream in(*options.namesFile, std::ios::binary);
  if (!in) return OptionError{"cannot read the names file " + options.namesFile->string()};
  auto& names = query.filter_.names.emplace();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.insert(typedText(line));
  }
  return query;
}

bool LineQuery::matches(const LineRecord& record) const {
  return filter_.matches(record);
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
