/*
 * Splits the data into lines and fields with one routine, scanLine, on which the rest is built.
 * The constructor runs it from line to line until the data ends, counting lines, keeping the start
 * of every 64th and noting the Ctrl-Z or open quote that stopped it. Lookups begin at a kept start
 * and scan forward with the same routine, so they see the same shapes as the first pass.
 */
#include "line_shapes.h"

#include <algorithm>

#include "data/field_scanner.h"

namespace ventrask {

LineShape FileShape::scanLine(std::size_t pos) const {
  constexpr char kCtrlZ = FieldScanner::kCtrlZ;
  const std::string_view bytes = bytes_;
  const std::size_t n = bytes.size();
  auto at = [&](char c) { return pos < n && bytes[pos] == c; };
  auto dataEnds = [&] { return pos >= n || bytes[pos] == kCtrlZ; };
  LineShape line;
  line.start = pos;
  for (int field = 1;; ++field) {
    line.fieldStarts.push_back(pos);
    while (at(' ')) ++pos;
    // The kinds repeat after a full record: with 18 fields of which 8 are text, fields 1 to 8 are
    // text, 9 to 18 are numeric and 19 is text again.
    const bool text = (field - 1) % fieldsPerRecord_ < textFields_;
    if (text && at('"')) {
      const std::size_t close = bytes.find('"', pos + 1);
      if (close == std::string_view::npos) {
        // The reader takes the rest of the file into this field.
        line.openQuote = pos;
        line.next = n;
        return line;
      }
      pos = close + 1;
    } else {
      while (pos < n) {
        const char c = bytes[pos];
        if (c == ',' || c == '\r' || c == '\n' || c == kCtrlZ || (!text && c == ' ')) break;
        ++pos;
      }
    }
    while (at(' ') || at('\t')) ++pos;
    // Tested before the separators and without stepping over a Ctrl-Z, so that next points at it
    // and the constructor stops there. A comma as the last byte still opens one more, empty field.
    if (dataEnds()) break;
    if (at(',')) {
      ++pos;
    } else if (at('\r')) {
      ++pos;
      if (at('\n')) ++pos;
      break;
    } else if (at('\n')) {
      ++pos;
      line.lfOnlyEnd = true;
      break;
    }
    // Any other byte begins the next field without a separator, as for the reader.
  }
  line.next = pos;
  return line;
}

FileShape::FileShape(std::string_view bytes, int fieldsPerRecord, int textFields)
    : bytes_(bytes), fieldsPerRecord_(fieldsPerRecord), textFields_(textFields) {
  constexpr char kCtrlZ = FieldScanner::kCtrlZ;
  const std::size_t n = bytes.size();
  std::size_t pos = 0;
  while (pos < n && bytes[pos] != kCtrlZ) {
    if (lineCount_ % kStride == 0) starts_.push_back(pos);
    const LineShape line = scanLine(pos);
    // Counted before the return below, so that a line with an open quote is the last line of the
    // count.
    ++lineCount_;
    if (line.openQuote) {
      openQuote = line.openQuote;
      return;
    }
    pos = line.next;
  }
  if (pos < n) ctrlZ = pos;
}

std::size_t FileShape::holding(std::size_t offset, LineShape& shape) const {
  std::size_t k = static_cast<std::size_t>(
      std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  if (k > 0) --k;
  std::size_t index = k * kStride;
  if (starts_.empty()) {
    shape = LineShape();
    return 0;
  }
  shape = scanLine(starts_[k]);
  // The last line has no successor, so an offset past its end still yields that line.
  while (index + 1 < lineCount_ && shape.next <= offset) {
    shape = scanLine(shape.next);
    ++index;
  }
  return index;
}

LineShape FileShape::line(std::size_t index) const {
  LineShape shape;
  if (index >= lineCount_) return shape;
  const std::size_t k = index / kStride;
  shape = scanLine(starts_[k]);
  for (std::size_t i = k * kStride; i < index; ++i) shape = scanLine(shape.next);
  return shape;
}

std::optional<std::size_t> FileShape::lineStartingAt(std::size_t offset) const {
  if (lineCount_ == 0) return std::nullopt;
  LineShape shape;
  const std::size_t index = holding(offset, shape);
  if (shape.start != offset) return std::nullopt;
  return index;
}

std::size_t FileShape::lineHolding(std::size_t offset) const {
  LineShape shape;
  return holding(offset, shape);
}

}  // namespace ventrask
