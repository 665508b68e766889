#include "line_shapes.h"

#include <algorithm>

#include "data/field_scanner.h"

namespace ventrask {

std::optional<std::size_t> FileShape::lineStartingAt(std::size_t offset) const {
  auto it = std::lower_bound(lines.begin(), lines.end(), offset,
                             [](const LineShape& l, std::size_t o) { return l.start < o; });
  if (it == lines.end() || it->start != offset) return std::nullopt;
  return static_cast<std::size_t>(it - lines.begin());
}

std::size_t FileShape::lineHolding(std::size_t offset) const {
  auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                             [](std::size_t o, const LineShape& l) { return o < l.start; });
  return it == lines.begin() ? 0 : static_cast<std::size_t>(it - lines.begin()) - 1;
}

FileShape scanShape(std::string_view bytes, int fieldsPerRecord, int textFields) {
  constexpr char kCtrlZ = FieldScanner::kCtrlZ;
  FileShape shape;
  const std::size_t n = bytes.size();
  std::size_t pos = 0;
  auto at = [&](char c) { return pos < n && bytes[pos] == c; };
  auto dataEnds = [&] { return pos >= n || bytes[pos] == kCtrlZ; };

  while (!dataEnds()) {
    LineShape line;
    line.start = pos;
    line.firstField = shape.fieldStarts.size();
    for (int field = 1;; ++field) {
      shape.fieldStarts.push_back(pos);
      ++line.fieldCount;
      while (at(' ')) ++pos;
      const bool text = (field - 1) % fieldsPerRecord < textFields;
      if (text && at('"')) {
        const std::size_t close = bytes.find('"', pos + 1);
        if (close == std::string_view::npos) {
          // The reader takes the rest of the file into this field.
          shape.openQuote = pos;
          shape.lines.push_back(std::move(line));
          return shape;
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
    shape.lines.push_back(std::move(line));
  }
  if (pos < n) shape.ctrlZ = pos;
  return shape;
}

}  // namespace ventrask
