/*
 * Turns byte offsets into line numbers by noting the start of every 64th line in one pass, then
 * counting line ends from the nearest noted start on each lookup.
 */
#include "line_index.h"

#include <algorithm>

namespace ventrask {

namespace {

// The offset just past the line end at i (a CR LF is one), or npos when bytes[i] ends none.
std::size_t pastLineEnd(std::string_view bytes, std::size_t i) {
  if (bytes[i] == '\r') return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
  if (bytes[i] == '\n') return i + 1;
  return std::string_view::npos;
}

}  // namespace

LineIndex::LineIndex(std::string_view bytes) : bytes_(bytes) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t next = pastLineEnd(bytes, i);
    if (next == std::string_view::npos) {
      ++i;
      continue;
    }
    if (lines_++ % kStride == 0) starts_.push_back(next);
    i = next;
  }
}

int LineIndex::lineOf(std::size_t offset) const {
  const std::size_t k =
      static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                               starts_.begin()) - 1;
  int line = static_cast<int>(k) * kStride + 1;
  for (std::size_t i = starts_[k]; i < bytes_.size();) {
    const std::size_t next = pastLineEnd(bytes_, i);
    if (next == std::string_view::npos) {
      ++i;
      continue;
    }
    if (next > offset) break;
    ++line;
    i = next;
  }
  return line;
}

}  // namespace ventrask
