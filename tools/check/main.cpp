// ventrask-check: reports what the browser would silently get wrong in a data folder.
#include <iostream>
#include <string>

#include "data_check.h"

int main(int argc, char** argv) {
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << ventrask::kCheckHelp;
      return 0;
    }
    if ((arg.starts_with("-") && arg != "-") || !dir.empty() || arg.empty()) {
      std::cerr << "ventrask-check: unexpected argument '" << arg << "'\n"
                << "Usage: ventrask-check [DIR]  (ventrask-check --help for more)\n";
      return 2;
    }
    dir = arg;
  }
  return ventrask::runCheck(dir, std::cout, std::cerr);
}
