/*
 * Turns a raw query string into a filter, or into a message about the first parameter it cannot
 * take, and writes such a request back as a query. Name, country and allele codes are kept twice:
 * as given, for writing them back, and passed through typedText in the filter, for matching. An
 * unknown parameter is an error, not ignored.
 */
#include "api/line_filter_parameters.h"

#include <charconv>

#include "api/query_string.h"
#include "display/windows1252_utf8.h"
#include "domain/name_case.h"
#include "web/html_text.h"

namespace ventrask {

namespace {

constexpr int kMaxPage = 1000000;

}  // namespace

std::variant<LineFilterRequest, std::string> lineFilterOf(std::string_view query,
                                                          LineFilterOptions options) {
  auto parsed = http::parseQueryString(query);
  if (auto* error = std::get_if<http::QueryError>(&parsed)) return error->message;
  LineFilterRequest out;
  LineFilter& filter = out.filter;
  bool excelSeen = false, pageSeen = false;
  for (const auto& [key, value] : std::get<http::QueryParameters>(parsed)) {
    if (key == "name") {
      if (filter.namePrefix) return std::string("name given twice");
      // An empty form field sets no filter and does not count as given: "name=&name=KA" is taken,
      // while "name=KA&name=" is refused.
      if (value.empty()) continue;
      out.name = value;
      filter.namePrefix = upperCaseName(typedText(value));
    } else if (key == "country") {
      if (filter.country) return std::string("country given twice");
      if (value.empty()) continue;
      out.country = value;
      filter.country = typedText(value);
    } else if (key == "allele") {
      if (value.empty()) continue;
      // Cut at the first "=", so a code may itself hold one: "Glu-B1=c=d" gives the code "c=d".
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos) {
        return "allele wants LOCUS=CODE, for example Glu-B1=c, not '" + value + "'";
      }
      const std::string name = value.substr(0, equals);
      const int locus = locusNamed(name);
      // 0 stands for no such locus; only a number past this check is used as an index into
      // filter.alleles.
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
      // Kept with the locus in locusName's spelling rather than as typed, and the code as given.
      out.alleles.push_back(std::string(locusName(locus)) + "=" + code);
    } else if (key == "excel" && options.takesExcel) {
      if (excelSeen) return std::string("excel given twice");
      excelSeen = true;
      if (value != "1" && value != "0") return "excel is 1 or 0, not '" + value + "'";
      out.excel = value == "1";
    } else if (key == "page" && options.takesPage) {
      if (pageSeen) return std::string("page given twice");
      pageSeen = true;
      int page = 0;
      const auto end = std::from_chars(value.data(), value.data() + value.size(), page);
      // from_chars stops at the first character that is no digit, so the end is compared too:
      // "12x" fails there, while an empty value or a number too large for int fails by ec.
      if (end.ec != std::errc() || end.ptr != value.data() + value.size() || page < 1 ||
          page > kMaxPage)
        return "page is a number from 1, not '" + value + "'";
      out.page = page;
    } else {
      std::string known = "name, allele, country";
      if (options.takesExcel) known += ", excel";
      if (options.takesPage) known += ", page";
      return "unknown parameter '" + key + "' (" + known + ")";
    }
  }
  return out;
}

// Writes the filters alone, without excel or page and without a leading "?"; a request with no
// filters gives an empty string. Values are URL-encoded here, so the request holds them unencoded.
std::string lineFilterQuery(const LineFilterRequest& request) {
  std::string query;
  auto add = [&](std::string_view key, const std::string& value) {
    if (!query.empty()) query += '&';
    query += key;
    query += '=';
    query += web::urlEncoded(value);
  };
  if (!request.name.empty()) add("name", request.name);
  if (!request.country.empty()) add("country", request.country);
  for (const std::string& allele : request.alleles) add("allele", allele);
  return query;
}

}  // namespace ventrask
