// ventrask-check: reports what the browser would silently get wrong in a data folder.
#include <iostream>
#include <string>

#include "data_check.h"

// The folder is given as --dir DIR, as the other programs take it, or bare.
int main(int argc, char** argv) {
  std::string dir;
  bool haveDir = false;
  auto refuse = [](const std::string& problem) {
    std::cerr << "ventrask-check: " << problem << "\n"
              << "Usage: ventrask-check [--dir DIR | DIR]  (ventrask-check --help for more)\n";
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << ventrask::kCheckHelp;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "ventrask-check " VENTRASK_VERSION "\n";
      return 0;
    }
    if (arg == "--dir" || arg.starts_with("--dir=")) {
      if (arg == "--dir") {
        if (i + 1 >= argc) return refuse("--dir needs a value");
        arg = argv[++i];
      } else {
        arg = arg.substr(6);
      }
    } else if (arg.starts_with("-") && arg != "-") {
      return refuse("unexpected argument '" + arg + "'");
    }
    if (haveDir) return refuse("only one folder may be given");
    if (arg.empty()) return refuse("the folder is an empty text");
    haveDir = true;
    dir = arg;
  }
  return ventrask::runCheck(dir, std::cout, std::cerr);
}
