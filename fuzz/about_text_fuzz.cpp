// Fuzzes the glu.txt reader with the input as the file: 107 rows are read and laid out, and
// the rows after them and outside the table read as empty.
#include <cstdlib>

#include "data/about_text.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  AboutText about;
  about.read(fuzz::writeInput("glu.txt", data, size));
  for (int r = -1; r <= kAboutRowCapacity + 2; ++r) {
    const AboutRow& row = about.row(r);
    aboutLayout(row);
    const bool outside = r < 1 || r > kAboutRowsRead;
    if (outside && (!row.code.empty() || !row.size.empty() || !row.text.empty())) std::abort();
  }
  return 0;
}
