/*
 * Answers the /lines addresses: handle sorts a request into the list page, one line's HTML page or
 * that line's CSV, and leaves other paths to other services by returning nothing. Each answer
 * takes one snapshot from the shared cache and reads records, names and Payne results from it by
 * position - 1, so they belong together. Line pages go from id to position first; the list walks
 * the lines that are not empty, filters them and keeps one page. Failures are HTML pages, also for
 * a .csv address.
 */
#include "api/line_pages_service.h"

#include <set>

#include "api/brapi_mapping.h"
#include "api/line_filter_parameters.h"
#include "api/query_string.h"
#include "api/html_answer.h"
#include "display/windows1252_utf8.h"
#include "web/html_text.h"
#include "web/line_page.h"
#include "web/lines_list_page.h"

namespace ventrask {

namespace {

constexpr std::string_view kList = "/lines";
constexpr std::string_view kPrefix = "/lines/";
constexpr std::string_view kCsvSuffix = ".csv";

// "/lines/" alone is refused because nothing follows the prefix, and "/lines/a/b" because of the
// second slash. The test runs on the path before handle decodes it, so a slash inside an id has to
// arrive as %2F.
bool servesPath(std::string_view path) {
  return path == kList || (path.starts_with(kPrefix) && path.size() > kPrefix.size() &&
                           path.find('/', kPrefix.size()) == std::string_view::npos);
}

}  // namespace

// "germplasm/" is joined on directly, so brapiRoot has to end in a slash.
std::string germplasmPuiOf(const ApiSettings& settings, const http::Request&,
                           std::string_view id) {
  // The web API's own PUI: from the settings, never from the request.
  return brapi::brapiRoot(publicBaseOf(settings)) + "germplasm/" + web::urlEncoded(id);
}

LinePagesService::LinePagesService(const BrapiLinesCache& lines, ApiSettings settings)
    : lines_(lines), settings_(std::move(settings)) {}

std::vector<std::string_view> LinePagesService::methodsAt(std::string_view path) const {
  if (!servesPath(path)) return {};
  return {"GET", "HEAD"};
}

std::optional<http::Response> LinePagesService::handle(const http::Request& request) const {
  if (!servesPath(request.path)) return std::nullopt;
  if (request.method != "GET" && request.method != "HEAD") {
    http::Response refused = htmlResponse(
        405, web::errorPage("Not here", "These pages are read with GET.", request.basePath, "/lines"));
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  if (request.path == kList) return listPage(request);
  std::string_view raw = std::string_view(request.path).substr(kPrefix.size());
  const bool csv = raw.ends_with(kCsvSuffix);
  // The suffix goes before decoding: "/lines/12.csv" gives the id "12" as CSV, while an escaped
  // dot ("12%2Ecsv") stays part of the id.
  if (csv) raw.remove_suffix(kCsvSuffix.size());
  // A '+' in a path is a plain plus, hence false. A broken escape becomes the empty id, which
  // linePage answers with 404.
  const auto id = http::percentDecode(raw, false);
  return linePage(request, id ? *id : std::string(), csv);
}

http::Response LinePagesService::linePage(const http::Request& request, std::string_view id,
                                          bool csv) const {
  // record and payne below refer into this snapshot, so it must stay held until the answer is
  // written. Readability is tested before the id, so an unreadable file gives 503 and not a
  // misleading 404.
  const auto lines = lines_.current();
  if (!lines->readable())
    return htmlResponse(503, web::errorPage("No data", "The line database cannot be read.",
                                            request.basePath, "/lines"));
  const int position = id.empty() ? 0 : brapi::positionOf(id, *lines);
  if (position == 0) {
    return htmlResponse(404, web::errorPage("No such line",
                                            "No line has the id '" + std::string(id) +
                                                "'. The list of lines finds one by its name.",
                                            request.basePath, "/lines"));
  }
  const LineRecord& record = lines->records[position - 1];
  const PayneResult& payne = lines->payne[position - 1];
  if (csv) {
    http::Response answer;
    answer.contentType = "text/csv; charset=utf-8";
    std::string text;
    appendCsvHeader(text);
    appendCsvRow(text, position, record, payne);
    answer.body = http::bodyOf(std::move(text));
    return answer;
  }
  web::LinePageFacts facts = web::lineFactsOf(position, record, payne, lines_.refs());
  // The id is made again from the position, so the links carry the API's own form of it and not
  // the text of the request.
  facts.id = brapi::germplasmId(*lines, position);
  if (auto code = lines_.countries().of(record.origin)) facts.countryCode = std::string(*code);
  web::LinePageLinks links;
  links.basePath = request.basePath;
  links.canonical = germplasmPuiOf(settings_, request, facts.id);
  links.brapi = request.basePath + "/brapi/v2/germplasm/" + web::urlEncoded(facts.id);
  links.csv = request.basePath + "/lines/" + web::urlEncoded(facts.id) + ".csv";
  links.country = request.basePath + "/lines?country=" + web::urlEncoded(facts.origin);
  std::string page;
  web::appendLinePage(page, facts, links);
  return htmlResponse(200, std::move(page));
}

http::Response LinePagesService::listPage(const http::Request& request) const {
  auto made = lineFilterOf(request.query, LineFilterOptions{false, true});
  if (auto* message = std::get_if<std::string>(&made))
    return htmlResponse(400, web::errorPage("The filter cannot be read", *message,
                                            request.basePath, "/lines"));
  const LineFilterRequest& filter = std::get<LineFilterRequest>(made);
  const auto lines = lines_.current();
  web::LineListView view;
  view.name = filter.name;
  view.country = filter.country;
  view.alleles = filter.alleles;
  view.filterQuery = lineFilterQuery(filter);
  view.page = filter.page;
  std::set<std::string_view> countries;
  // Indexes count matching lines from 0: were kLinesPerPage 100, page 3 would take indexes 200 to
  // 299.
  const int first = (filter.page - 1) * web::kLinesPerPage;
  for (int position : lines->lines) {
    const LineRecord& record = lines->records[position - 1];
    // Collected before the filter is applied, so the form offers every country of the collection
    // and not just those of the matches. The set drops duplicates and holds views into the
    // snapshot.
    if (!record.origin.empty()) countries.insert(record.origin);
    if (!filter.filter.matches(record)) continue;
    const int index = view.total++;
    // The loop goes on past the requested page because total and countries need all lines. A page
    // beyond the last match has no entries but still the right total.
    if (index < first || index >= first + web::kLinesPerPage) continue;
    web::LineListEntry& entry = view.entries.emplace_back();
    entry.position = position;
    entry.id = brapi::germplasmId(*lines, position);
    entry.name = lines->names[position - 1];
    entry.origin = windows1252ToUtf8(record.origin);
    for (int locus = 1; locus <= kLocusCount; ++locus)
      entry.alleles[locus] = windows1252ToUtf8(record.alleles[locus]);
  }
  // The order is that of the Windows-1252 bytes, so a name starting with an accented capital comes
  // after Z.
  for (std::string_view country : countries) view.countries.push_back(windows1252ToUtf8(country));
  std::string page;
  web::appendLinesListPage(page, view, request.basePath);
  return htmlResponse(200, std::move(page));
}

}  // namespace ventrask
