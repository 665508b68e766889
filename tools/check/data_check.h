// ventrask-check's run over a data folder: reads kincs.csv and glu.txt, checks both, prints
// each finding as FILE:LINE: message in file and line order, then one summary line.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace ventrask {

// dir empty: the working directory, the files named without a folder. Returns the exit
// status: 0 clean, 1 findings, 2 a file cannot be read.
int runCheck(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

extern const char* const kCheckHelp;

}  // namespace ventrask
