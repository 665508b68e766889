/*
 * Compares two views of the same bytes, the lines as written (FileShape) and the records as the
 * reader takes them (RecordSpan), and reports where they part. checkLayout first adds the findings
 * on single lines, on an early end of the data and on the record count, then matches each record's
 * start against the line starts. The flags it returns tell the caller which records are worth
 * checking by content. Findings are added pass by pass, not in line order, so a caller that wants
 * line order must sort them.
 */
#include "layout_check.h"

#include <algorithm>
#include <string>

namespace ventrask {
namespace {

std::string plural(long n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// Shared by keeps(), count() and push_back() in checkLines, which must name the same kind or the
// tally would split in two.
const std::string kFieldCount = "field count";

void checkLines(const FileShape& shape, const LineIndex& lines, const RecordLayout& layout,
                const CheckedPart& part, Findings& findings) {
  const int wanted = layout.fieldsPerRecord;
  // A run of LF-only ends is one finding: a file written with LF line ends gives one line.
  std::optional<std::size_t> runStart;
  std::size_t runLength = 0;
  // Turns the open run into one finding at its first line and resets it; with no run open it does
  // nothing. A run of three lines gives "this line and the 2 lines after it".
  auto endRun = [&] {
    if (!runStart) return;
    std::string message = runLength == 1 ? "this line ends with a LF alone"
                                         : "this line and the " + plural(long(runLength - 1), "line") +
                                               " after it end with a LF alone";
    message += " (no CR): the reader does not see the line end and runs on into the next line";
    findings.push_back({lines.lineOf(*runStart), message, "LF-only line end"});
    runStart.reset();
    runLength = 0;
  };
  shape.forEachLine([&](std::size_t i, const LineShape& line) {
    // Lines that start past the last record read are the count finding's, not each their own.
    if (part.tailStart && line.start >= *part.tailStart) return;
    const int fields = static_cast<int>(line.fieldStarts.size());
    // A quote that never closes ends the last line early; that is its own finding.
    const bool openQuote = shape.openQuote && i + 1 == shape.lineCount();
    // Once the kind is full the finding is only counted, which spares building a message that
    // push_back would drop.
    if (fields != wanted && !openQuote && !findings.keeps(kFieldCount)) {
      findings.count(kFieldCount, 1);
    } else if (fields != wanted && !openQuote) {
      findings.push_back(
          {lines.lineOf(line.start),
           plural(fields, "field") + " on this line, not " + std::to_string(wanted), kFieldCount});
    }
    if (line.lfOnlyEnd) {
      if (!runStart) runStart = line.start;
      ++runLength;
    } else {
      endRun();
    }
  });
  // A run that reaches the last line, or the unread tail, has no later line to close it.
  endRun();
}

void checkEnd(const CheckedPart& part, const FileShape& shape, const LineIndex& lines,
              Findings& findings) {
  const std::size_t size = part.fileSize;
  // Past the last record read, a Ctrl-Z is part of what the count finding says is unread.
  if (shape.ctrlZ && *shape.ctrlZ + 1 < size && !(part.tailStart && *shape.ctrlZ >= *part.tailStart)) {
    // A Ctrl-Z as the very last byte gives no finding, since nothing follows it. In a file of 1000
    // bytes, one at offset 990 leaves 1000 - 990 - 1 = 9 bytes unread.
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
    const LineShape shapeOfLine = shape.line(*line);
    const bool openQuote = shape.openQuote && *line + 1 == shape.lineCount();
    // Starting on a line is not enough: with a field too few or too many, or a LF end that the
    // reader runs past, the record and its line no longer hold the same fields.
    asWritten[r] = static_cast<int>(shapeOfLine.fieldStarts.size()) == layout.fieldsPerRecord &&
                   !shapeOfLine.lfOnlyEnd && !openQuote;
  }
  const std::string word(layout.record);
  for (int r = 1; r <= read; ++r) {
    if (!shifted[r]) continue;
    // Extends the run over the shifted records that follow directly, so that one slip gives one
    // finding. If records 5 to 7 are shifted, last becomes 7, the message speaks of record 5 and
    // the 2 records after it, and r = last lets the loop go on at 8.
    int last = r;
    while (last + 1 <= read && shifted[last + 1]) ++last;
    const std::size_t start = spans[r - 1].start;
    const LineShape line = shape.line(shape.lineHolding(start));
    const std::vector<std::size_t>& fields = line.fieldStarts;
    // If the start coincides with a field as FileShape splits the line, that field's number is
    // given; otherwise the two views split the line differently and only a byte position can be
    // named.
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
