/*
 * Writes the lines as an XLSX download. Filter, snapshot and readability are checked in that
 * order; then an unfiltered request takes the kept workbook, made under the mutex if the snapshot
 * has changed, while a filtered one builds its own without the lock. Both ways end in one body,
 * and a missing body means the workbook could not be finished.
 */
#include "api/xlsx_export_service.h"

#include "api/html_answer.h"
#include "api/line_filter_parameters.h"
#include "export/lines_xlsx.h"
#include "web/html_text.h"

namespace ventrask {

namespace {

constexpr std::string_view kPath = "/export/lines.xlsx";

// A null filter takes every record, empty ones included. Without a result, error holds the reason.
std::optional<std::string> workbookOf(const LineSnapshot& snapshot, const LineFilter* filter,
                                      std::string& error) {
  LinesWorkbook workbook;
  // Every position, as the CSV download and ventrask-query write them.
  for (int position = 1; position <= static_cast<int>(snapshot.records.size()); ++position) {
    const LineRecord& record = snapshot.records[position - 1];
    if (!filter || filter->matches(record))
      workbook.add(position, record, snapshot.payne[position - 1]);
  }
  return workbook.finish(error);
}

}  // namespace

XlsxExportService::XlsxExportService(std::shared_ptr<const LineSnapshotSource> source)
    : source_(std::move(source)) {}

std::vector<std::string_view> XlsxExportService::methodsAt(std::string_view path) const {
  if (path != kPath) return {};
  return {"GET", "HEAD"};
}

std::optional<http::Response> XlsxExportService::handle(const http::Request& request) const {
  if (request.path != kPath) return std::nullopt;
  if (request.method != "GET" && request.method != "HEAD") {
    http::Response refused = htmlResponse(
        405, web::errorPage("Not here", "lines.xlsx is read with GET.", request.basePath, "/lines"));
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  auto made = lineFilterOf(request.query, LineFilterOptions{});
  if (auto* message = std::get_if<std::string>(&made))
    return htmlResponse(400, web::errorPage("The filter cannot be read", *message,
                                            request.basePath, "/lines"));
  const LineFilterRequest& filter = std::get<LineFilterRequest>(made);
  const auto snapshot = source_->current();
  if (!snapshot->readable)
    return htmlResponse(503, web::errorPage("No data", "The line database cannot be read.",
                                            request.basePath, "/lines"));
  // Decides whether the shared workbook may be used. A new kind of filter in LineFilter has to be
  // added here, or its requests would get all lines.
  const bool everyLine = !filter.filter.namePrefix && !filter.filter.country && !filter.filter.anyAllele;
  http::Body body;
  std::string error;
  if (everyLine) {
    // Held while the workbook is built, so simultaneous requests for a new snapshot wait for one
    // build.
    std::lock_guard lock(mutex_);
    // An expired snapshot locks to null and so never equals the current one.
    if (!kept_ || keptSnapshot_.lock() != snapshot) {
      if (auto bytes = workbookOf(*snapshot, nullptr, error)) {
        kept_ = http::bodyOf(std::move(*bytes));
        keptSnapshot_ = snapshot;
      } else {
        // Drops the older snapshot's workbook too, so stale lines are not sent, and the next
        // request tries again.
        kept_.reset();
      }
    }
    // Taken under the lock, since another request may replace kept_ as soon as it is released.
    body = kept_;
  } else if (auto bytes = workbookOf(*snapshot, &filter.filter, error)) {
    body = http::bodyOf(std::move(*bytes));
  }
  if (!body) {
    http::Response failed;
    failed.status = 500;
    failed.contentType = "text/plain; charset=utf-8";
    failed.body = http::bodyOf(error + "\n");
    return failed;
  }
  http::Response answer;
  answer.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"lines.xlsx\"");
  answer.body = std::move(body);
  return answer;
}

}  // namespace ventrask
