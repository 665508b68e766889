#include "line_index.h"

#include <algorithm>

namespace ventrask {

LineIndex::LineIndex(std::string_view bytes) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    } else if (bytes[i] == '\n') {
      starts_.push_back(i + 1);
    }
  }
}

int LineIndex::lineOf(std::size_t offset) const {
  return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                          starts_.begin());
}

}  // namespace ventrask
