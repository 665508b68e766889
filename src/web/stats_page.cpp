/*
 * One StatsSelection drives the whole statistics page: the form shows it, stats.group finds its
 * line count, statsTables makes its tables, and selectionQuery carries it into each table's CSV
 * link. Country names and allele codes stay in Windows-1252 for lookups and comparisons and become
 * UTF-8 only on the way into the page or a query. Each table gets a section with its charts, its
 * rows and its download.
 */
#include "web/stats_page.h"

#include "display/windows1252_utf8.h"
#include "web/html_text.h"
#include "web/svg_bar_chart.h"

namespace ventrask::web {

namespace {

// Decides alignment by header text, so a new text column must be added here or it is set as
// numbers. The first column of payne-missing is known only by the table's id.
bool isNumberColumn(const StatsTable& table, std::size_t column) {
  const std::string& name = table.header[column];
  return name != "allele" && name != "kind" && name != "country" &&
         !(column == 0 && table.id == "payne-missing");
}

void appendOption(std::string& out, const std::string& value, const std::string& label,
                  bool selected) {
  out += "<option value=\"";
  appendEscaped(out, value);
  out += selected ? "\" selected>" : "\">";
  appendEscaped(out, label);
  out += "</option>";
}

// Shows the current selection in its fields, so sending the form again changes only what the user
// edits.
void appendForm(std::string& out, const CollectionStats& stats, const StatsSelection& s,
                const std::string& basePath) {
  out += "<form class=\"filters\" method=\"get\" action=\"";
  appendEscaped(out, basePath + "/stats");
  out += "\">\n<label>Country <select name=\"country\">";
  // The empty value stands for no country filter. The counts come from bySpecies[0] whichever
  // species is selected, so they do not change with that choice.
  appendOption(out, "", "every country (" + std::to_string(stats.all.bySpecies[0].lines) + " lines)",
               !s.country);
  for (const CountryStats& country : stats.countries) {
    // A group without a country name is skipped, because its option would have the same empty
    // value as "every country".
    if (country.country.empty()) continue;
    const std::string name = windows1252ToUtf8(country.country);
    // The names are compared as stored, not as the UTF-8 text put in the option. Testing s.country
    // first keeps an unset optional from being read.
    appendOption(out, name, name + " (" + std::to_string(country.bySpecies[0].lines) + ")",
                 s.country && *s.country == country.country);
  }
  out += "</select></label>\n<label>Species <select name=\"species\">";
  appendOption(out, "all", "bread and durum wheat", s.species == Species::All);
  appendOption(out, "bread", "bread wheat", s.species == Species::Bread);
  appendOption(out, "durum", "durum wheat", s.species == Species::Durum);
  out += "</select></label>\n<label>Compare the allele <select name=\"locus\">";
  for (int locus = 1; locus <= kLocusCount; ++locus)
    appendOption(out, std::string(locusName(locus)), std::string(locusName(locus)),
                 locus == s.compareLocus);
  out += "</select></label>\n<label>code <input name=\"code\" size=\"6\" value=\"";
  appendEscaped(out, windows1252ToUtf8(s.compareCode));
  out += "\" required></label>\n<label>in countries with at least <input name=\"min\" "
         "type=\"number\" min=\"1\" size=\"5\" value=\"" +
         std::to_string(s.compareMinLines) +
         "\"> lines</label>\n<button type=\"submit\">Show</button>\n</form>\n";
}

}  // namespace

// Writes only what differs from a default StatsSelection, so the default page has an empty query
// and plain links. A changed default also changes what links without parameters mean.
std::string selectionQuery(const StatsSelection& s) {
  const StatsSelection defaults;
  std::string query;
  // Keys are written as they stand and values are percent-encoded, so an & inside a country name
  // cannot split the query.
  auto add = [&](std::string_view key, const std::string& value) {
    if (!query.empty()) query += '&';
    query += key;
    query += '=';
    query += urlEncoded(value);
  };
  if (s.country) add("country", windows1252ToUtf8(*s.country));
  if (s.species != Species::All) add("species", std::string(speciesText(s.species)));
  // Locus and code together name one allele, so a change in either writes both.
  if (s.compareLocus != defaults.compareLocus || s.compareCode != defaults.compareCode) {
    add("locus", std::string(locusName(s.compareLocus)));
    add("code", windows1252ToUtf8(s.compareCode));
  }
  if (s.compareMinLines != defaults.compareMinLines) add("min", std::to_string(s.compareMinLines));
  return query;
}

// Writes the header and rows in the table's own order. Captions and cells are escaped, but
// table.id is not, so it must be a plain word fit for an element id.
void appendHtmlTable(std::string& out, const StatsTable& table) {
  out += "<table id=\"table-" + table.id + "\">\n<caption>";
  appendEscaped(out, table.caption);
  out += "</caption>\n<thead><tr>";
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    out += isNumberColumn(table, c) ? "<th scope=\"col\" class=\"number\">" : "<th scope=\"col\">";
    appendEscaped(out, table.header[c]);
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& row : table.rows) {
    out += "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The first cell is the row's header and takes no number class. The others look up their
      // column in table.header, so a row must not have more cells than the header.
      if (c == 0) out += "<th scope=\"row\">";
      else out += isNumberColumn(table, c) ? "<td class=\"number\">" : "<td>";
      appendEscaped(out, row[c].text);
      out += c == 0 ? "</th>" : "</td>";
    }
    out += "</tr>\n";
  }
  // Keeps an empty table from showing a bare header: one cell spans all columns.
  if (table.rows.empty()) {
    out += "<tr><td colspan=\"" + std::to_string(table.header.size()) + "\">no lines</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

void appendStatsPage(std::string& out, const CollectionStats& stats, const StatsSelection& s,
                     const std::string& basePath) {
  // The group can be null, which is treated below as zero lines.
  const GroupStats* group = stats.group(s.country, s.species);
  std::string title = "The collection in numbers";
  if (s.country) title += ": " + windows1252ToUtf8(*s.country);
  PageHead head{title, basePath, "",
                "Allele frequencies, Payne scores, 1B/1R and durum lines of the collection"};
  appendPageStart(out, head);
  out += "<h1>";
  appendEscaped(out, title);
  out += "</h1>\n";
  appendForm(out, stats, s, basePath);
  const int lines = group ? group->lines : 0;
  out += "<p>" + std::to_string(lines) + " lines";
  if (s.country || s.species != Species::All) {
    out += " match the filter (of " + std::to_string(stats.all.bySpecies[0].lines) + ")";
  }
  out += ". Durum wheat: both Glu-D1 and Glu-D3 are \"-\" (the record view's T.Durum mark); "
         "every other line counts as bread wheat.</p>\n";
  // Only adds a message; the tables still follow, and those without rows say "no lines".
  if (lines == 0) {
    out += "<p class=\"error\" role=\"status\">No line matches this filter.</p>\n";
  }
  // Made once, since every table's link carries the same selection.
  const std::string query = selectionQuery(s);
  // Counts across all tables, not within one, so the ids chart1, chart2 and so on stay unique in
  // the page.
  int chartNumber = 0;
  for (const StatsTable& table : statsTables(stats, s)) {
    out += "<section aria-labelledby=\"h-" + table.id + "\">\n<h2 id=\"h-" + table.id + "\">";
    appendEscaped(out, table.caption);
    out += "</h2>\n";
    if (!table.note.empty()) {
      out += "<p class=\"note\">";
      appendEscaped(out, table.note);
      out += "</p>\n";
    }
    out += "<div class=\"chart-and-table\">\n";
    for (const StatsChart& chart : table.charts)
      appendBarChart(out, table, chart, "chart" + std::to_string(++chartNumber));
    // A long table folds away (no script needed); its first rows are in the chart.
    const bool folded = table.rows.size() > 30;
    // Exactly 30 rows stay open and 31 fold. The closing tag after the table depends on the same
    // flag, so the two must change together.
    if (folded)
      out += "<details><summary>The table: all " + std::to_string(table.rows.size()) +
             " rows</summary>\n";
    appendHtmlTable(out, table);
    if (folded) out += "</details>\n";
    out += "</div>\n<p class=\"downloads\"><a href=\"";
    // The query is joined first and the whole address escaped once, which turns its & into &amp;
    // for the attribute.
    appendEscaped(out, basePath + "/stats/" + table.id + ".csv" + (query.empty() ? "" : "?" + query));
    out += "\" download>This table as CSV</a></p>\n</section>\n";
  }
  appendPageEnd(out);
}

}  // namespace ventrask::web
