// The part of a data file the check reads: the file is streamed in blocks, with the browser's
// field rules, only as far as the records the browser reads (and the rest of the line the
// last one ends on); past them only line ends are counted, so a file of any size costs the
// check what its first records cost.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace ventrask {

struct RecordFields {
  int textFields = 0;
  int numberFields = 0;
  int records = 0;  // how many the browser reads
};

struct CheckedPart {
  std::string bytes;  // the file's first bytes, as far as the check reads
  std::size_t fileSize = 0;
  // Where the first record the browser never reads starts, when there is one.
  std::optional<std::size_t> tailStart;
  // The lines from the one holding tailStart to the end of the file.
  long long linesNeverRead = 0;
};

// False, with a short reason in error, when the file is missing, is not a regular file or
// cannot be read.
bool readCheckedPart(const std::filesystem::path& file, const RecordFields& fields,
                     CheckedPart& part, std::string& error);

}  // namespace ventrask
