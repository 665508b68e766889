// The download form's filters as query parameters, read alike by the CSV and XLSX downloads
// and the /lines list: name (a name prefix, upper-cased as the program's name search does),
// allele=LOCUS=CODE (repeatable, one per locus), country; all UTF-8, matched in their
// Windows-1252 form. An empty value is no filter (a form sends its empty fields). Each
// caller names the further parameters it takes (excel, page); anything else is an error
// whose message a 400 page shows.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export/line_csv.h"

namespace ventrask {

struct LineFilterRequest {
  LineFilter filter;
  // The filters as given (UTF-8), for a form to show them again and for links.
  std::string name, country;
  std::vector<std::string> alleles;  // "Glu-B1=c"
  bool excel = false;  // excel=1
  int page = 1;        // page=N, 1-based
};

struct LineFilterOptions {
  bool takesExcel = false;
  bool takesPage = false;
};

std::variant<LineFilterRequest, std::string> lineFilterOf(std::string_view query,
                                                          LineFilterOptions options);

// The filters as a query string (name, country, allele...), without '?'; empty when none.
std::string lineFilterQuery(const LineFilterRequest& request);

}  // namespace ventrask
