/*
 * Serves the statistics page, its tables as CSV and the shared style sheet. The query is turned
 * into a selection first, then the statistics of the current snapshot are fetched or computed, and
 * page and CSV are both written from that one result. The selection is applied when writing, so
 * requests with different filters share the same statistics. Request threads share the kept result
 * under a mutex.
 */
#include "api/stats_service.h"


#include "api/html_answer.h"
#include "api/query_string.h"
#include "export/line_csv.h"
#include "display/windows1252_utf8.h"
#include "web/html_text.h"
#include "web/stats_page.h"

namespace ventrask {

namespace {

constexpr std::string_view kStatsPath = "/stats";
constexpr std::string_view kCsvPrefix = "/stats/";
constexpr std::string_view kCsvSuffix = ".csv";

http::Response methodRefused() {
  http::Response refused;
  refused.status = 405;
  refused.contentType = "text/plain; charset=utf-8";
  refused.body = http::bodyOf("this address is read with GET\n");
  refused.headers.emplace_back("Allow", "GET, HEAD");
  return refused;
}

// One shared text for every answer.
const http::Body& stylesheet() {
  // Built on first use; the language makes this initialisation thread-safe.
  static const http::Body body = http::bodyOf(web::kPagesStyleSheet);
  return body;
}

}  // namespace

CollectionStats collectionStatsOf(const LineSnapshot& snapshot) {
  CollectionStatsBuilder builder;
  for (int position : snapshot.lines)
    builder.add(snapshot.records[position - 1], snapshot.payne[position - 1]);
  return builder.finish();
}

// Keys that are not given leave the defaults of StatsSelection. The first problem found ends the
// parse, and its message becomes the text of the 400 answer.
std::variant<StatsSelection, std::string> statsSelectionOf(std::string_view query) {
  auto parsed = http::parseQueryString(query);
  if (auto* error = std::get_if<http::QueryError>(&parsed)) return error->message;
  StatsSelection s;
  // One flag for each known key, indexed by the number passed to once; a new key needs its own
  // number and a larger array.
  bool seen[5] = {};
  auto once = [&](int i, std::string_view key) -> std::optional<std::string> {
    if (seen[i]) return std::string(key) + " given twice";
    seen[i] = true;
    return std::nullopt;
  };
  for (const auto& [key, value] : std::get<http::QueryParameters>(parsed)) {
    std::optional<std::string> twice;
    if (key == "country") {
      // Checked before the value is looked at, so "country=&country=X" is refused although the
      // first one is empty.
      if ((twice = once(0, key))) return *twice;
      if (!value.empty()) s.country = typedText(value);
    } else if (key == "species") {
      if ((twice = once(1, key))) return *twice;
      // An empty species means all, as a form sends it; an empty code, by contrast, is an error
      // because there would be nothing to compare.
      const auto species = speciesNamed(value.empty() ? "all" : value);
      if (!species) return "species is all, bread or durum, not '" + value + "'";
      s.species = *species;
    } else if (key == "locus") {
      if ((twice = once(2, key))) return *twice;
      const int locus = locusNamed(value);
      if (locus == 0)
        return "locus: unknown locus '" + value + "' (one of Glu-A1, Glu-B1, Glu-D1, Glu-A3, "
               "Glu-B3, Glu-D3)";
      s.compareLocus = locus;
    } else if (key == "code") {
      if ((twice = once(3, key))) return *twice;
      if (value.empty()) return std::string("code: no allele code given to compare");
      s.compareCode = typedText(value);
    } else if (key == "min") {
      if ((twice = once(4, key))) return *twice;
      const auto min = compareMinLinesOf(value);
      if (!min)
        return "min is a number of lines from 1 to " + std::to_string(kCompareMaxMinLines) +
               ", not '" + value + "'";
      s.compareMinLines = *min;
    } else {
      return "unknown parameter '" + key + "' (country, species, locus, code, min)";
    }
  }
  return s;
}

StatsService::StatsService(std::shared_ptr<const LineSnapshotSource> source) : source_(std::move(source)) {}

std::shared_ptr<const CollectionStats> StatsService::current() const {
  const auto snapshot = source_->current();
  // Held while a pass runs, so requests for a new snapshot wait for one pass, not make many.
  std::lock_guard lock(mutex_);
  // A weak pointer does not keep the old snapshot's records in memory. Once that snapshot is gone,
  // lock() gives null and cannot match a new one, even if it were placed at the same address.
  if (kept_ && keptSnapshot_.lock() == snapshot) return kept_;
  // The pass finishes before kept_ is assigned, so if it throws, the earlier result and its
  // snapshot stay paired.
  kept_ = std::make_shared<const CollectionStats>(collectionStatsOf(*snapshot));
  keptSnapshot_ = snapshot;
  return kept_;
}

namespace {

bool servesPath(std::string_view path) {
  if (path == kStatsPath || path == "/stats/" || path == web::kPagesStylePath) return true;
  // The length test comes first so that the id is at least one character and the subtraction below
  // cannot wrap: "/stats/.csv" has 11 characters, 7 + 4, and is refused.
  if (path.size() <= kCsvPrefix.size() + kCsvSuffix.size() || !path.starts_with(kCsvPrefix) ||
      !path.ends_with(kCsvSuffix))
    return false;
  const std::string_view id =
      path.substr(kCsvPrefix.size(), path.size() - kCsvPrefix.size() - kCsvSuffix.size());
  // Only ids of existing tables are served; handle relies on this when it uses the id.
  for (const std::string& table : statsTableIds())
    if (table == id) return true;
  return false;
}

}  // namespace

std::vector<std::string_view> StatsService::methodsAt(std::string_view path) const {
  if (!servesPath(path)) return {};
  return {"GET", "HEAD"};
}

std::optional<http::Response> StatsService::handle(const http::Request& request) const {
  const std::string& path = request.path;
  if (!servesPath(path)) return std::nullopt;
  const bool isPage = path == kStatsPath || path == "/stats/";
  const bool isStyle = path == web::kPagesStylePath;
  const bool isCsv = !isPage && !isStyle;
  if (request.method != "GET" && request.method != "HEAD") return methodRefused();
  // Answered before the query is read, so parameters on the style sheet's address are ignored and
  // no statistics are computed.
  if (isStyle) {
    http::Response style;
    style.contentType = "text/css; charset=utf-8";
    // A browser may store the sheet but must check with the server before using it again.
    style.headers.emplace_back("Cache-Control", "no-cache");
    style.body = stylesheet();
    return style;
  }
  std::string id;
  if (isCsv) {
    id = path.substr(kCsvPrefix.size(), path.size() - kCsvPrefix.size() - kCsvSuffix.size());
  }
  // Read before current(), so a bad query never starts a pass over the records. The error takes
  // the form of the address: plain text for a CSV, a page otherwise.
  auto selection = statsSelectionOf(request.query);
  if (auto* message = std::get_if<std::string>(&selection)) {
    if (isCsv) {
      http::Response bad;
      bad.status = 400;
      bad.contentType = "text/plain; charset=utf-8";
      bad.body = http::bodyOf(*message + "\n");
      return bad;
    }
    return htmlResponse(400, web::errorPage("The filter cannot be read", *message,
                                            request.basePath, "/stats"));
  }
  const StatsSelection& s = std::get<StatsSelection>(selection);
  const auto stats = current();
  if (isCsv) {
    http::Response csv;
    csv.contentType = "text/csv; charset=utf-8";
    csv.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + id + ".csv\"");
    std::string text;
    // The id has passed servesPath, so it is one of statsTableIds(); statsTable must give a table
    // for each of those, as its result is dereferenced unchecked.
    appendStatsCsv(text, *statsTable(*stats, s, id));
    csv.body = http::bodyOf(std::move(text));
    return csv;
  }
  std::string page;
  web::appendStatsPage(page, *stats, s, request.basePath);
  return htmlResponse(200, std::move(page));
}

}  // namespace ventrask
