/*
 * Checks the about text in two passes over the same rows. checkLayout first judges how the file is
 * divided into rows and fields, and its flags decide which rows go on. Those rows are then looked
 * up in AboutText, so their codes and sizes are judged as the reader delivers them, and the
 * findings are put in line order at the end.
 */
#include "about_text_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/about_text.h"
#include "layout_check.h"
#include "shown_text.h"

namespace ventrask {
namespace {

constexpr int kFieldsPerRow = 3;
constexpr std::size_t kPlacedCodeLength = 9;  // A or B, then y and x in four digits each

// Looks only at the length and the eight digits; the caller has already tested the letter.
// "A01500300" passes as y 150, x 300.
bool isPlacedCode(std::string_view code) {
  if (code.size() != kPlacedCodeLength) return false;
  return std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty result means there is nothing to report; an empty code and a plain number both count as
// good.
std::string codeProblem(const AboutRow& row) {
  const std::string_view code = row.code;
  if (code.empty() || isNumberText(code)) return {};
  if (code[0] == 'A' || code[0] == 'B') {
    if (isPlacedCode(code)) return {};
    return "layout code " + shown(code) + " does not parse: " + std::string(1, code[0]) +
           " takes two 4-digit numbers, y then x (for example " + std::string(1, code[0]) +
           "01500300)";
  }
  // Asks aboutLayout itself, so the message names the form the row is really drawn in.
  const bool heading = aboutLayout(row).kind == AboutLayout::Kind::Heading;
  return "layout code " + shown(code) +
         " does not parse (2, A or B with y and x in four digits each, or a number): the row "
         "is drawn as " +
         (heading ? "the heading" : "running text");
}

}  // namespace

FileCheck checkAboutText(const std::filesystem::path& file, const CheckedPart& part) {
  FileCheck result;
  const std::string_view bytes = part.bytes;
  const LineIndex lines(bytes);
  const FileShape shape(bytes, kFieldsPerRow, kFieldsPerRow);
  const std::vector<RecordSpan> spans = readRecordSpans(bytes, kFieldsPerRow, 0, kAboutRowsRead);
  result.records = static_cast<int>(spans.size());
  result.linesNeverRead = part.tailStart ? part.linesNeverRead : 0;
  const std::vector<bool> asWritten = checkLayout(
      part, shape, spans, lines, {kFieldsPerRow, kAboutRowsRead, "row"}, result.findings);

  AboutText about;
  about.read(file);
  // Rows count from 1 in asWritten and AboutText but from 0 in spans, hence the r - 1 below.
  for (int r = 1; r < static_cast<int>(asWritten.size()); ++r) {
    // A row without the flag gets no code or size finding, as its fields may not be the ones
    // intended.
    if (!asWritten[r]) continue;
    const AboutRow& row = about.row(r);
    const int line = lines.lineOf(spans[r - 1].start);
    if (std::string problem = codeProblem(row); !problem.empty()) {
      result.findings.push_back({line, problem, "layout code"});
    }
    // An empty size is accepted silently; for other text the message gives the size aboutLayout
    // falls back on.
    if (!row.size.empty() && !isNumberText(row.size)) {
      result.findings.push_back({line, "point size " + shown(row.size) +
                                           " is not a number: the row is drawn at " +
                                           std::to_string(aboutLayout(row).points) + " points",
                                       "point size"});
    }
  }
  // Layout findings were added before the row findings, so the list is not yet in line order. The
  // stable sort keeps a row's code finding ahead of its size finding.
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return result;
}

}  // namespace ventrask
