/*
 * Writes the list page from a view that is already filtered and cut to one page; nothing is
 * selected or sorted here. The form, the downloads and the page links all repeat the view's
 * filters, the first from its separate fields and the others from filterQuery. The form and
 * downloads come before the count is looked at, so they also stand on a page with no matches.
 */
#include "web/lines_list_page.h"

#include <algorithm>

#include "data/locus.h"
#include "web/html_text.h"

namespace ventrask::web {

namespace {

// Leaves out the question mark when there are no filters. The query must already be
// percent-encoded.
std::string withQuery(const std::string& path, const std::string& query) {
  return query.empty() ? path : path + "?" + query;
}

// extra goes into the tag unescaped and must bring its own leading blank, as in " download".
void appendLink(std::string& out, const std::string& href, std::string_view text,
                std::string_view extra = "") {
  out += "<a href=\"";
  appendEscaped(out, href);
  out += "\"";
  out += extra;
  out += ">";
  appendEscaped(out, text);
  out += "</a>";
}

}  // namespace

void appendLinesListPage(std::string& out, const LineListView& v, const std::string& basePath) {
  appendPageStart(out, PageHead{"Lines", basePath, "", "The lines of the collection by filter"});
  out += "<h1>Lines</h1>\n<form class=\"filters\" method=\"get\" action=\"";
  appendEscaped(out, basePath + "/lines");
  out += "\">\n<label>Name begins with <input name=\"name\" value=\"";
  appendEscaped(out, v.name);
  out += "\" size=\"16\" autocapitalize=\"characters\"></label>\n<label>Country <select name=\"country\">"
         "<option value=\"\">any</option>";
  for (const std::string& country : v.countries) {
    out += "<option value=\"";
    appendEscaped(out, country);
    // The closing quote of value is part of both texts, so the two branches must each end the
    // attribute and the tag.
    out += country == v.country ? "\" selected>" : "\">";
    appendEscaped(out, country);
    out += "</option>";
  }
  out += "</select></label>\n";
  // The three inputs share one name, so the form sends an allele parameter for each. Filters
  // already given fill them from the first on, and the rest stay empty.
  for (std::size_t i = 0; i < 3; ++i) {
    out += "<label>Allele (LOCUS=CODE) <input name=\"allele\" size=\"10\" placeholder=\"Glu-D1=d\" value=\"";
    if (i < v.alleles.size()) appendEscaped(out, v.alleles[i]);
    out += "\"></label>\n";
  }
  out += "<button type=\"submit\">Show</button>\n</form>\n";

  out += "<p class=\"downloads\">These lines as ";
  appendLink(out, withQuery(basePath + "/export/lines.xlsx", v.filterQuery), "XLSX (spreadsheet)", " download");
  out += " ";
  appendLink(out, withQuery(basePath + "/export/lines.csv", v.filterQuery), "CSV", " download");
  out += " ";
  // excel=1 is always present, so it follows an & after other filters and stands alone without
  // them.
  const std::string excelQuery = v.filterQuery.empty() ? "excel=1" : v.filterQuery + "&excel=1";
  appendLink(out, basePath + "/export/lines.csv?" + excelQuery, "CSV for Excel", " download");
  out += "</p>\n";

  // Rounds up: 200 lines give 299 / 100 = 2 pages and 201 give 3. No lines count as one page.
  const int pages = v.total == 0 ? 1 : (v.total + kLinesPerPage - 1) / kLinesPerPage;
  // Returns early, so it has to close the page itself; the hints depend on which filters were
  // given.
  if (v.total == 0) {
    out += "<p class=\"error\" role=\"status\">No line matches these filters.";
    if (!v.name.empty())
      out += " The name is matched from its beginning, in capitals, as the program's search does.";
    if (!v.alleles.empty())
      out += " As in the allele search, only lines with all six alleles given can match.";
    out += "</p>\n";
    appendPageEnd(out);
    return;
  }
  const int first = (v.page - 1) * kLinesPerPage + 1;
  out += "<p role=\"status\">" + std::to_string(v.total) + (v.total == 1 ? " line" : " lines") +
         " match";
  if (v.page <= pages) {
    out += "; lines " + std::to_string(first) + " to " +
           std::to_string(first + static_cast<int>(v.entries.size()) - 1) + " on this page";
  }
  out += ".</p>\n";
  // Lines do match here, so an empty page means the number asked for lies past the last one.
  if (v.entries.empty()) {
    out += "<p class=\"error\">There is no page " + std::to_string(v.page) + "; the last is " +
           std::to_string(pages) + ".</p>\n";
  } else {
    out += "<table>\n<caption>The matching lines, page " + std::to_string(v.page) + " of " +
           std::to_string(pages) + "</caption>\n<thead><tr><th scope=\"col\">Name</th>"
           "<th scope=\"col\">Origin</th>";
    for (int locus = 1; locus <= kLocusCount; ++locus) {
      out += "<th scope=\"col\">";
      out += locusName(locus);
      out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const LineListEntry& e : v.entries) {
      out += "<tr><th scope=\"row\">";
      // The id is a path segment, so it is percent-encoded before appendLink escapes the whole
      // address. A nameless line gets a text, since an empty link could not be clicked.
      appendLink(out, basePath + "/lines/" + urlEncoded(e.id), e.name.empty() ? "(no name)" : e.name);
      out += "</th><td>";
      appendEscaped(out, e.origin);
      out += "</td>";
      for (int locus = 1; locus <= kLocusCount; ++locus) {
        out += "<td>";
        appendEscaped(out, e.alleles[locus]);
        out += "</td>";
      }
      out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
  }
  if (pages > 1) {
    out += "<nav aria-label=\"Pages\" class=\"pages\">";
    // The filters come first and end in &, so page= can be added straight after.
    const std::string base = basePath + "/lines?" + (v.filterQuery.empty() ? "" : v.filterQuery + "&");
    if (v.page > 1) {
      // From beyond the end this leads back to the last page: page 9 of 3 gives min(8, 3) = 3. The
      // label below is limited the same way.
      appendLink(out, base + "page=" + std::to_string(std::min(v.page - 1, pages)), "Previous page", " rel=\"prev\"");
      out += " ";
    }
    if (v.page < pages) appendLink(out, base + "page=" + std::to_string(v.page + 1), "Next page", " rel=\"next\"");
    out += " <span>Page " + std::to_string(std::min(v.page, pages)) + " of " + std::to_string(pages) + "</span></nav>\n";
  }
  appendPageEnd(out);
}

}  // namespace ventrask::web
