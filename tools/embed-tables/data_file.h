// DataFile: one curator-edited table file under data/. Lines end in LF (a CR before it is
// dropped); empty lines and lines starting with "#" are skipped; columns are separated by
// tabs; inside a column "\\" is a backslash, "\t" a tab and "\xNN" the byte NN, every other
// byte stands for itself. Problems are collected as "FILE:LINE: message".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ventrask::embed {

struct DataLine {
  int lineNumber = 0;
  std::vector<std::string> columns;
};

struct DataFile {
  std::string name;  // as shown in messages
  std::vector<DataLine> lines;
  int lastLineNumber = 0;  // of the file, for messages about missing lines
  bool readable = false;
};

class Problems {
 public:
  void add(const std::string& file, int line, const std::string& message);
  const std::vector<std::string>& all() const { return messages_; }
  bool empty() const { return messages_.empty(); }

 private:
  std::vector<std::string> messages_;
};

// Reads and splits a file; a missing file or a bad escape is reported to problems.
DataFile readDataFile(const std::filesystem::path& path, Problems& problems);

}  // namespace ventrask::embed
