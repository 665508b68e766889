// The file as its author wrote it: lines of comma-separated fields, where CR LF, CR and a LF
// alone all end a line, a text field that starts with a double quote runs to the next quote
// (line ends included), and a Ctrl-Z outside quotes ends the data. Set beside the reader's
// view (record_spans.h), it shows where the two part: a line of other than the record's
// field count, a LF-only line end the reader does not see, a quote that never closes.
// A line's shape depends only on where it starts, so only every 64th line's start is kept
// and a line is scanned again when asked for: a file of millions of lines costs little.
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
  std::size_t next = 0;                  // where the next line starts
  std::optional<std::size_t> openQuote;  // a quote with no closing one ends the line
};

class FileShape {
 public:
  // Fields of a record: the first textFields are text fields (they may be quoted), the rest
  // of fieldsPerRecord are numeric. The kind of a line's field k follows the record layout
  // from the line's start. bytes must outlive the shape.
  FileShape(std::string_view bytes, int fieldsPerRecord, int textFields);

  std::optional<std::size_t> ctrlZ;      // a Ctrl-Z that ends the data
  std::optional<std::size_t> openQuote;  // a quote with no closing one

  std::size_t lineCount() const { return lineCount_; }
  LineShape line(std::size_t index) const;
  // Each line in order: f(index, line).
  template <class F>
  void forEachLine(F&& f) const {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < lineCount_; ++i) {
      const LineShape shape = scanLine(pos);
      f(i, shape);
      pos = shape.next;
    }
  }
  // The line (index) that starts at offset, if any.
  std::optional<std::size_t> lineStartingAt(std::size_t offset) const;
  // The line holding offset (the last line starting at or before it).
  std::size_t lineHolding(std::size_t offset) const;

 private:
  static constexpr std::size_t kStride = 64;
  LineShape scanLine(std::size_t pos) const;
  // The last line starting at or before offset: its index and shape.
  std::size_t holding(std::size_t offset, LineShape& shape) const;

  std::string_view bytes_;
  int fieldsPerRecord_, textFields_;
  std::size_t lineCount_ = 0;
  std::vector<std::size_t> starts_;  // where lines 0, 64, 128, ... start
};

}  // namespace ventrask
