#include "line_query.h"

#include <fstream>
#include <iostream>
#include <ostream>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/block_reader.h"
#include "display/windows1252_utf8.h"
#include "domain/line_snapshot.h"
#include "export/excel_csv.h"
#include "export/lines_xlsx.h"

namespace ventrask {

namespace {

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

// The same pass into a workbook, written out whole at the end.
int writeXlsx(const LineQuery& query, LineDatabase& db, PayneScores& scores, std::ostream& out,
              std::ostream& err) {
  if (&out == &std::cout && ::isatty(STDOUT_FILENO)) {
    err << "ventrask-query: an XLSX workbook is not for a terminal; redirect it to a file\n";
    return 2;
  }
  LinesWorkbook workbook;
  LineRecord record;
  db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    db.next(record);
    if (query.matches(record)) workbook.add(position, record, scores.of(record));
  }
  db.close();
  std::string error;
  const auto bytes = workbook.finish(error);
  if (!bytes) {
    err << "ventrask-query: " << error << "\n";
    return 2;
  }
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  out.flush();
  if (!out) {
    err << "ventrask-query: cannot write the output\n";
    return 2;
  }
  return 0;
}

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
  // The browser reads a missing file, a folder or a device as empty records; a query of
  // it would only mislead.
  std::string why;
  if (!isReadableRegularFile(file, why)) {
    err << "ventrask-query: cannot read " << file.string() << ": " << why << "\n";
    return 2;
  }
  // The rows come from the first kRecordCount records, as the program reads them; a file of
  // more is said to be read only so far (the exit status stays that of the query).
  if (const long records = recordsInFile(file); records > kRecordCount)
    err << "ventrask-query: " << file.string() << " holds " << records << " records; only the first "
        << kRecordCount << " are read, as the program reads them\n";
  ReferenceData refs;
  refs.load();
  PayneScores scores(refs);
  LineDatabase db(file);
  LineRecord record;
  if (options.xlsx) return writeXlsx(query, db, scores, out, err);
  // Written out in pieces, so the buffer's pages are reused rather than new ones touched.
  constexpr std::size_t kPiece = 1 << 16;
  std::string text;
  text.reserve(2 * kPiece);
  std::string guarded;
  if (options.excel) out << kUtf8ByteOrderMark;
  auto write = [&] {
    // The pieces end at rows, so each is guarded on its own.
    if (options.excel) {
      guarded.clear();
      appendExcelGuarded(guarded, text);
      text.swap(guarded);
    }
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
