/*
 * Turns one table and its chart description into SVG text appended to the caller's string. It
 * first picks the rows to draw, then sums the value columns of each picked row; the largest sum
 * sets the pixels per unit for the whole chart. The header, an optional legend and one group per
 * picked row follow. Height, bar lengths and the wording of the description all depend on that
 * first selection, so it has to come before any output.
 */
#include "web/svg_bar_chart.h"

#include <algorithm>
#include <cstdio>

#include "web/html_text.h"

namespace ventrask::web {

namespace {

constexpr double kLabelWidth = 170;
constexpr double kValueWidth = 120;
constexpr double kRowHeight = 20;
constexpr double kBarHeight = 14;
constexpr const char* kSeriesColours[] = {"#a40000", "#f57900", "#3465a4", "#babdb6"};

// Two decimals at most, with trailing zeros dropped: 12.5 becomes "12.50" and then "12.5", 100
// becomes "100.00" and then "100". The decimal point stops the loop, so zeros before it survive.
std::string px(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// A label cut to what fits beside the bars; the full text stays in the table.
std::string shortLabel(const std::string& utf8) {
  constexpr std::size_t kMax = 24;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so the count is of code points. The cut falls on
    // the first byte of the 25th and so does not split a character; the three bytes appended are
    // an ellipsis in UTF-8.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (++characters > kMax) return utf8.substr(0, i) + "\xE2\x80\xA6";
  }
  return utf8;
}

}  // namespace

// Each drawn row needs a text in cell 0 and a cell for each value column. A stacked chart also
// needs a series name per value column, because the tooltips index the names without a bounds
// check.
void appendBarChart(std::string& out, const StatsTable& table, const StatsChart& chart,
                    const std::string& id) {
  std::vector<std::size_t> drawn;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    // Rows at or past maxBars still come in when alwaysRows holds their table index. The single
    // pass keeps table order and takes a row once even when both conditions hold.
    const bool always = std::find(chart.alwaysRows.begin(), chart.alwaysRows.end(), r) !=
                        chart.alwaysRows.end();
    if (r < static_cast<std::size_t>(chart.maxBars) || always) drawn.push_back(r);
  }
  const std::size_t bars = drawn.size();
  const bool stacked = chart.valueColumns.size() > 1;
  double largest = 0;
  for (std::size_t r : drawn) {
    double total = 0;
    for (int column : chart.valueColumns) total += table.rows[r][column].value;
    largest = std::max(largest, total);
  }
  // A largest total of 720 gives 0.5 pixels per unit. With no total above 0 the scale is 0, which
  // avoids dividing by zero and leaves bars without width.
  const double scale = largest > 0 ? kBarAreaWidth / largest : 0;
  const double legend = stacked ? kRowHeight + 4 : 0;
  const double width = kLabelWidth + kBarAreaWidth + kValueWidth;
  // At least one row of height is kept, for the message drawn when there are no bars. Five stacked
  // rows take 24 + 100 + 4 = 128; an empty unstacked chart takes 24.
  const double height = legend + kRowHeight * static_cast<double>(std::max<std::size_t>(bars, 1)) + 4;

  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" role=\"img\" width=\"" +
         px(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " +
         px(height) + "\" aria-labelledby=\"" + id + "-title " + id + "-desc\" data-scale=\"" +
         px(scale) + "\">\n<title id=\"" + id + "-title\">";
  appendEscaped(out, chart.title);
  out += "</title>\n<desc id=\"" + id + "-desc\">";
  std::string desc = "Horizontal bars, one per row of the table beside it, which holds the numbers";
  if (bars < table.rows.size())
    desc += "; the chart shows " + std::to_string(bars) + " of its " +
            std::to_string(table.rows.size()) + " rows, the first ones" +
            (chart.alwaysRows.empty() ? "" : " and those shown apart");
  appendEscaped(out, desc + ".");
  out += "</desc>\n";
  if (stacked) {
    double x = kLabelWidth;
    for (std::size_t s = 0; s < chart.seriesNames.size(); ++s) {
      out += "<rect x=\"" + px(x) + "\" y=\"4\" width=\"12\" height=\"12\" fill=\"" +
             kSeriesColours[s % 4] + "\"/><text x=\"" + px(x + 16) +
             "\" y=\"14\" font-size=\"12\" font-family=\"sans-serif\">";
      appendEscaped(out, chart.seriesNames[s]);
      out += "</text>\n";
      x += 90;
    }
  }
  if (bars == 0) {
    out += "<text x=\"" + px(kLabelWidth) + "\" y=\"" + px(legend + 14) +
           "\" font-size=\"12\" font-family=\"sans-serif\">no line to draw: the table says why</text>\n";
  }
  for (std::size_t i = 0; i < bars; ++i) {
    const std::size_t r = drawn[i];
    const auto& row = table.rows[r];
    const double y = legend + kRowHeight * static_cast<double>(i);
    // data-row holds the row's index in the table, not its place in the chart; the two differ once
    // rows have been skipped.
    out += "<g class=\"bar-row\" data-row=\"" + std::to_string(r) + "\"><text x=\"" + px(kLabelWidth - 6) + "\" y=\"" + px(y + 14) +
           "\" text-anchor=\"end\" font-size=\"12\" font-family=\"sans-serif\">";
    appendEscaped(out, shortLabel(row[0].text));
    out += "</text>";
    double x = kLabelWidth;
    std::string values;
    for (std::size_t s = 0; s < chart.valueColumns.size(); ++s) {
      const StatsCell& cell = row[chart.valueColumns[s]];
      const double length = cell.value * scale;
      // Segments are coloured by series when stacked, repeating after four. Otherwise the table
      // row index picks the colour, with a default for rows beyond the list given.
      out += "<rect class=\"bar\" x=\"" + px(x) + "\" y=\"" + px(y + 3) + "\" width=\"" +
             px(length) + "\" height=\"" + px(kBarHeight) + "\" fill=\"" +
             (stacked                      ? kSeriesColours[s % 4]
                                   : r < chart.rowColours.size() ? chart.rowColours[r].c_str()
                                                                 : "#3465a4") + "\"><title>";
      appendEscaped(out, row[0].text + ": " + (stacked ? chart.seriesNames[s] + " " : "") +
                             cell.text);
      out += "</title></rect>";
      x += length;
      if (!values.empty()) values += " / ";
      values += cell.text;
    }
    out += "<text x=\"" + px(x + 4) + "\" y=\"" + px(y + 14) +
           "\" font-size=\"12\" font-family=\"sans-serif\">";
    appendEscaped(out, values);
    out += "</text></g>\n";
  }
  out += "</svg>\n";
}

}  // namespace ventrask::web
