#include "api/csv_export_service.h"

#include <variant>

#include "api/query_string.h"
#include "export/line_csv.h"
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

// The filter of the parameters, or the message of a 400 answer.
std::variant<LineFilter, std::string> filterOf(const http::QueryParameters& parameters) {
  LineFilter filter;
  for (const auto& [key, value] : parameters) {
    if (key == "name") {
      if (filter.namePrefix) return std::string("name given twice");
      filter.namePrefix = typedText(value);
    } else if (key == "country") {
      if (filter.country) return std::string("country given twice");
      filter.country = typedText(value);
    } else if (key == "allele") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos) {
        return "allele wants LOCUS=CODE, for example Glu-B1=c, not '" + value + "'";
      }
      const std::string name = value.substr(0, equals);
      const int locus = locusNamed(name);
      if (locus == 0) {
        return "allele: unknown locus '" + name +
               "' (one of Glu-A1, Glu-B1, Glu-D1, Glu-A3, Glu-B3, Glu-D3)";
      }
      const std::string code = value.substr(equals + 1);
      if (code.empty()) return "allele: no code given for " + std::string(locusName(locus));
      if (!filter.alleles[locus].empty()) {
        return "allele: " + std::string(locusName(locus)) + " given twice (a locus takes one code)";
      }
      filter.alleles[locus] = typedText(code);
      filter.anyAllele = true;
    } else {
      return "unknown parameter '" + key + "' (name, allele, country)";
    }
  }
  return filter;
}

}  // namespace

CsvExportService::CsvExportService(std::shared_ptr<const LineSnapshotSource> source)
    : source_(std::move(source)) {}

std::vector<std::string_view> CsvExportService::methodsAt(std::string_view path) const {
  if (path != kPath) return {};
  return {"GET", "HEAD"};
}

std::optional<http::Response> CsvExportService::handle(const http::Request& request) const {
  if (request.path != kPath) return std::nullopt;
  if (request.method != "GET" && request.method != "HEAD") {
    http::Response refused = textResponse(405, "lines.csv is read with GET");
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  auto parsed = http::parseQueryString(request.query);
  if (auto* error = std::get_if<http::QueryError>(&parsed))
    return textResponse(400, error->message);
  auto made = filterOf(std::get<http::QueryParameters>(parsed));
  if (auto* message = std::get_if<std::string>(&made)) return textResponse(400, *message);
  const LineFilter& filter = std::get<LineFilter>(made);

  const auto snapshot = source_->current();
  // As ventrask-query: a missing file would read as empty records and only mislead.
  if (!snapshot->readable) return textResponse(503, "the line database cannot be read");
  http::Response response;
  response.contentType = "text/csv; charset=utf-8";
  response.headers.emplace_back("Content-Disposition", "attachment; filename=\"lines.csv\"");
  std::string out;
  appendCsvHeader(out);
  for (int position = 1; position <= static_cast<int>(snapshot->records.size()); ++position) {
    const LineRecord& record = snapshot->records[position - 1];
    if (filter.matches(record)) appendCsvRow(out, position, record, snapshot->payne[position - 1]);
  }
  response.body = http::bodyOf(std::move(out));
  return response;
}

}  // namespace ventrask
