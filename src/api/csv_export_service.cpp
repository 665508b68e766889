/*
 * Answers one fixed path with a CSV of the snapshot's lines that pass the request's filter. The
 * path, the method, the parameters and the state of the snapshot are checked in that order, and
 * rows are written only when all of them pass. Filter errors come back as an HTML page, the other
 * refusals as plain text.
 */
#include "api/csv_export_service.h"

#include <variant>

#include "api/line_filter_parameters.h"
#include "api/query_string.h"
#include "api/html_answer.h"
#include "export/excel_csv.h"
#include "export/line_csv.h"
#include "web/html_text.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

namespace {

constexpr std::string_view kPath = "/export/lines.csv";

http::Response textResponse(int status, std::string text) {
  http::Response response;
  response.status = status;
  response.contentType = "text/plain; charset=utf-8";
  response.body = http::bodyOf(std::move(text) + "\n");
  return response;
}

}  // namespace

CsvExportService::CsvExportService(std::shared_ptr<const LineSnapshotSource> source)
    : source_(std::move(source)) {}

std::vector<std::string_view> CsvExportService::methodsAt(std::string_view path) const {
  if (path != kPath) return {};
  return {"GET", "HEAD"};
}

std::optional<http::Response> CsvExportService::handle(const http::Request& request) const {
  // Nothing rather than a 404, so that the caller can go on to its next service.
  if (request.path != kPath) return std::nullopt;
  if (request.method != "GET" && request.method != "HEAD") {
    http::Response refused = textResponse(405, "lines.csv is read with GET");
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  // The download form's filters; one it cannot read is a page a person reads, with the way back.
  auto made = lineFilterOf(request.query, LineFilterOptions{.takesExcel = true});
  // made holds either the message or the request; filter below refers into it, so made has to live
  // until the loop is done.
  if (auto* message = std::get_if<std::string>(&made))
    return htmlResponse(400, web::errorPage("The filter cannot be read", *message,
                                            request.basePath, "/lines"));
  const LineFilter& filter = std::get<LineFilterRequest>(made).filter;
  const bool excel = std::get<LineFilterRequest>(made).excel;

  // Taken once, so that the check, the records and the payne values all come from the same
  // snapshot.
  const auto snapshot = source_->current();
  // As ventrask-query: a missing file would read as empty records and only mislead.
  if (!snapshot->answerable())
    return textResponse(503, std::string("the line database ") + snapshot->unanswerable());
  http::Response response;
  response.contentType = "text/csv; charset=utf-8";
  response.headers.emplace_back("Content-Disposition", "attachment; filename=\"lines.csv\"");
  std::string out;
  appendCsvHeader(out);
  // position counts from 1 over all records, matching or not: if only the third record passes, its
  // row is written with position 3.
  for (int position = 1; position <= static_cast<int>(snapshot->records.size()); ++position) {
    const LineRecord& record = snapshot->records[position - 1];
    if (filter.matches(record)) appendCsvRow(out, position, record, snapshot->payne[position - 1]);
  }
  response.body = http::bodyOf(excel ? excelSafeCsv(out) : std::move(out));
  return response;
}

}  // namespace ventrask
