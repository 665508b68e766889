#include "layout_check.h"

#include <algorithm>
#include <string>

namespace ventrask {
namespace {

std::string plural(long n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

void checkLines(const FileShape& shape, const LineIndex& lines, const RecordLayout& layout,
                const CheckedPart& part, Findings& findings) {
  const int wanted = layout.fieldsPerRecord;
  // Lines that start past the last record read are the count finding's, not each their own.
  const std::size_t shown = std::distance(
      shape.lines.begin(),
      std::find_if(shape.lines.begin(), shape.lines.end(), [&](const LineShape& l) {
        return part.tailStart && l.start >= *part.tailStart;
      }));
  for (std::size_t i = 0; i < shown; ++i) {
    const LineShape& line = shape.lines[i];
    const int fields = static_cast<int>(line.fieldCount);
    // A quote that never closes ends the last line early; that is its own finding.
    const bool openQuote = shape.openQuote && i + 1 == shape.lines.size();
    if (fields != wanted && !openQuote) {
      findings.push_back(
          {lines.lineOf(line.start),
           plural(fields, "field") + " on this line, not " + std::to_string(wanted),
           "field count"});
    }
  }
  // A run of LF-only ends is one finding: a file written with LF line ends gives one line.
  for (std::size_t i = 0; i < shown; ++i) {
    if (!shape.lines[i].lfOnlyEnd) continue;
    std::size_t last = i;
    while (last + 1 < shown && shape.lines[last + 1].lfOnlyEnd) ++last;
    std::string message = last == i ? "this line ends with a LF alone"
                                    : "this line and the " + plural(long(last - i), "line") +
                                          " after it end with a LF alone";
    message += " (no CR): the reader does not see the line end and runs on into the next line";
    findings.push_back({lines.lineOf(shape.lines[i].start), message, "LF-only line end"});
    i = last;
  }
}

void checkEnd(const CheckedPart& part, const FileShape& shape, const LineIndex& lines,
              Findings& findings) {
  const std::size_t size = part.fileSize;
  // Past the last record read, a Ctrl-Z is part of what the count finding says is unread.
  if (shape.ctrlZ && *shape.ctrlZ + 1 < size && !(part.tailStart && *shape.ctrlZ >= *part.tailStart)) {
    findings.push_back({lines.lineOf(*shape.ctrlZ),
                        "a Ctrl-Z ends the data here: the " +
                            plural(long(size - *shape.ctrlZ - 1), "byte") + " after it are never read",
                        "Ctrl-Z"});
  }
  if (shape.openQuote && !(part.tailStart && *shape.openQuote >= *part.tailStart)) {
    findings.push_back({lines.lineOf(*shape.openQuote),
                        "this quote is never closed: the field runs to the end of the file (" +
                            plural(long(size - *shape.openQuote - 1), "byte") + ")",
                        "open quote"});
  }
}

void checkCount(const CheckedPart& part, const FileShape& shape,
                const std::vector<RecordSpan>& spans, const LineIndex& lines,
                const RecordLayout& layout, Findings& findings) {
  const std::string_view bytes = part.bytes;
  const long count = static_cast<long>(spans.size());
  const long expected = layout.expectedRecords;
  const std::string word(layout.record);
  if (count < expected) {
    // Reported where the data ends, after the last record.
    const int line = spans.empty() ? 1 : lines.lineOf(shape.ctrlZ.value_or(bytes.size()));
    findings.push_back({line, "the file holds " + plural(count, word) + ", not " +
                                  std::to_string(expected) + ": " + word + "s " +
                                  std::to_string(count + 1) + " to " + std::to_string(expected) +
                                  " read as empty",
                    "record count"});
  } else if (part.tailStart) {
    // Nothing past here is parsed: the check, like the browser, reads no further.
    const long long rest = part.linesNeverRead;
    findings.push_back({lines.lineOf(*part.tailStart),
                        "the browser reads " + plural(expected, word) + " and stops here: " +
                            word + " " + std::to_string(expected + 1) + " and the rest of the file (" +
                            (rest == 1 ? "1 line" : std::to_string(rest) + " lines") +
                            ") are never read",
                        "record count"});
  }
}

}  // namespace

std::vector<bool> checkLayout(const CheckedPart& part, const FileShape& shape,
                              const std::vector<RecordSpan>& spans, const LineIndex& lines,
                              const RecordLayout& layout, Findings& findings) {
  checkLines(shape, lines, layout, part, findings);
  checkEnd(part, shape, lines, findings);
  checkCount(part, shape, spans, lines, layout, findings);

  const int read = std::min<int>(static_cast<int>(spans.size()), layout.expectedRecords);
  std::vector<bool> shifted(read + 1, false);
  std::vector<bool> asWritten(read + 1, false);
  for (int r = 1; r <= read; ++r) {
    const std::optional<std::size_t> line = shape.lineStartingAt(spans[r - 1].start);
    shifted[r] = !line;
    if (!line) continue;
    const LineShape& shapeOfLine = shape.lines[*line];
    const bool openQuote = shape.openQuote && *line + 1 == shape.lines.size();
    asWritten[r] = static_cast<int>(shapeOfLine.fieldCount) == layout.fieldsPerRecord &&
                   !shapeOfLine.lfOnlyEnd && !openQuote;
  }
  const std::string word(layout.record);
  for (int r = 1; r <= read; ++r) {
    if (!shifted[r]) continue;
    int last = r;
    while (last + 1 <= read && shifted[last + 1]) ++last;
    const std::size_t start = spans[r - 1].start;
    const LineShape& line = shape.lines[shape.lineHolding(start)];
    const std::span<const std::size_t> fields = shape.fieldsOf(line);
    const auto field = std::find(fields.begin(), fields.end(), start);
    const std::string where =
        field != fields.end()
            ? "field " + std::to_string(field - fields.begin() + 1) + " of this line"
            : "byte " + std::to_string(start - line.start + 1) + " of its line";
    std::string message =
        word + " " + std::to_string(r) + " starts at " + where + ", not at the start of a line: ";
    message += last == r ? "it reads shifted fields"
                         : "it and the " + plural(last - r, word) + " after it read shifted fields";
    message += " (their contents are not checked)";
    findings.push_back({lines.lineOf(start), message, "shifted records"});
    r = last;
  }
  return asWritten;
}

}  // namespace ventrask
