// Physical line numbers of byte offsets. Every line end counts as an editor shows it: CR LF,
// a CR alone and a LF alone each end one line, inside quoted fields too. Only every 64th
// line's start is kept; a lookup counts the line ends from the nearest one, so a file of
// millions of short lines costs little.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ventrask {

class LineIndex {
 public:
  // bytes must outlive the index.
  explicit LineIndex(std::string_view bytes);
  // The line (from 1) that holds the byte at offset; an offset at the end of the data
  // belongs to the line after the last line end.
  int lineOf(std::size_t offset) const;
  int lineCount() const { return lines_; }

 private:
  static constexpr int kStride = 64;
  std::string_view bytes_;
  std::vector<std::size_t> starts_;  // offset of the first byte of lines 1, 65, 129, ...
  int lines_ = 1;
};

}  // namespace ventrask
