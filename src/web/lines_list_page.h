// The /lines page: the download form's filters as a form of its own (no script), the lines
// that pass them as a table a page at a time, each linking its line page, and the same
// filters' downloads (XLSX first, then CSV, then CSV for spreadsheets).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ventrask::web {

inline constexpr int kLinesPerPage = 100;

struct LineListEntry {
  int position = 0;
  std::string id;                    // germplasmDbId
  std::string name, origin;          // UTF-8
  std::array<std::string, 7> alleles;  // by Locus, UTF-8
};

struct LineListView {
  std::string name, country;          // the filters as given (UTF-8)
  std::vector<std::string> alleles;   // "Glu-B1=c"
  std::string filterQuery;            // the filters as a query string, without page
  std::vector<std::string> countries; // the form's choice (UTF-8), in order
  int total = 0;                      // lines that pass
  int page = 1;
  std::vector<LineListEntry> entries;  // this page's
};

void appendLinesListPage(std::string& out, const LineListView& view, const std::string& basePath);

}  // namespace ventrask::web
