// ventrask-sample-gen OUTPUT: writes the synthetic sample kincs.csv to OUTPUT.
#include <cstdio>
#include <fstream>

#include "sample_database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ventrask-sample-gen OUTPUT (for example data/sample/kincs.csv)\n");
    return 2;
  }
  ventrask::ReferenceData refs;
  refs.load();
  std::string bytes = ventrask::sample::sampleDatabase(refs);
  // Binary mode keeps the CR LF line ends as they were built.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing before the test writes out what is still buffered, so a full disk is reported as a
  // failure and not as success.
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write the file\n", argv[1]);
    return 1;
  }
  return 0;
}
