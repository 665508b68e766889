// Physical line numbers of byte offsets. Every line end counts as an editor shows it: CR LF,
// a CR alone and a LF alone each end one line, inside quoted fields too.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ventrask {

class LineIndex {
 public:
  explicit LineIndex(std::string_view bytes);
  // The line (from 1) that holds the byte at offset; an offset at the end of the data
  // belongs to the line after the last line end.
  int lineOf(std::size_t offset) const;
  int lineCount() const { return static_cast<int>(starts_.size()); }

 private:
  std::vector<std::size_t> starts_;  // offset of the first byte of each line
};

}  // namespace ventrask
