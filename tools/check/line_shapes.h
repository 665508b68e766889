// The file as its author wrote it: lines of comma-separated fields, where CR LF, CR and a LF
// alone all end a line, a text field that starts with a double quote runs to the next quote
// (line ends included), and a Ctrl-Z outside quotes ends the data. Set beside the reader's
// view (record_spans.h), it shows where the two part: a line of other than the record's
// field count, a LF-only line end the reader does not see, a quote that never closes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ventrask {

struct LineShape {
  std::size_t start = 0;
  // Where each field begins (before the blanks the reader skips), the first at start.
  std::vector<std::size_t> fieldStarts;
  bool lfOnlyEnd = false;
};

struct FileShape {
  std::vector<LineShape> lines;
  std::optional<std::size_t> ctrlZ;      // a Ctrl-Z that ends the data
  std::optional<std::size_t> openQuote;  // a quote with no closing one
  // The line (index into lines) that starts at offset, if any.
  std::optional<std::size_t> lineStartingAt(std::size_t offset) const;
  // The line holding offset (the last line starting at or before it).
  std::size_t lineHolding(std::size_t offset) const;
};

// Fields of a record: the first textFields are text fields (they may be quoted), the rest of
// fieldsPerRecord are numeric. The kind of a line's field k follows the record layout from
// the line's start.
FileShape scanShape(std::string_view bytes, int fieldsPerRecord, int textFields);

}  // namespace ventrask
