// A finding of ventrask-check: a file, the physical line (1-based) where the thing found
// starts, and a message, printed as FILE:LINE: message.
#pragma once

#include <string>
#include <vector>

namespace ventrask {

struct Finding {
  int line = 0;
  std::string message;
};

using Findings = std::vector<Finding>;

}  // namespace ventrask
