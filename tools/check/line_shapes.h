// The file as its author wrote it: lines of comma-separated fields, where CR LF, CR and a LF
// alone all end a line, a text field that starts with a double quote runs to the next quote
// (line ends included), and a Ctrl-Z outside quotes ends the data. Set beside the reader's
// view (record_spans.h), it shows where the two part: a line of other than the record's
// field count, a LF-only line end the reader does not see, a quote that never closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ventrask {

struct LineShape {
  std::size_t start = 0;
  // The line's fields in FileShape::fieldStarts: fieldCount of them from firstField.
  std::size_t firstField = 0;
  std::uint32_t fieldCount = 0;
  bool lfOnlyEnd = false;
};

struct FileShape {
  std::vector<LineShape> lines;
  // Where each field of each line begins (before the blanks the reader skips), line after
  // line, in one table: a file of many short lines costs little per line.
  std::vector<std::size_t> fieldStarts;
  std::span<const std::size_t> fieldsOf(const LineShape& line) const {
    return {fieldStarts.data() + line.firstField, line.fieldCount};
  }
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
