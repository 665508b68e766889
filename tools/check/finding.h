// A finding of ventrask-check: a file, the physical line (1-based) where the thing found
// starts, and a message, printed as FILE:LINE: message. The kind groups findings of one
// sort, so that a file full of one fault lists a bounded number of them.
#pragma once

#include <string>
#include <vector>

namespace ventrask {

struct Finding {
  int line = 0;
  std::string message;
  std::string kind;
};

using Findings = std::vector<Finding>;

}  // namespace ventrask
