/*
 * Reads a table file whole, cuts it into lines and passes each line it keeps through splitLine,
 * which splits at tabs and resolves escapes in a single pass. A line with a bad escape is reported
 * and left out while reading goes on, so one run can report several bad lines.
 */
#include "data_file.h"

#include <fstream>
#include <iterator>

namespace ventrask::embed {

void Problems::add(const std::string& file, int line, const std::string& message) {
  messages_.push_back(file + ":" + std::to_string(line) + ": " + message);
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line into its columns, resolving escapes. False on a bad escape.
bool splitLine(const std::string& line, std::vector<std::string>& columns, std::string& error) {
  columns.assign(1, std::string());
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Only a tab byte standing in the line splits it; one written \t is resolved below and stays
    // inside its column.
    if (c == '\t') {
      columns.emplace_back();
      continue;
    }
    if (c == '\0') {
      error = "a text may not hold a 0 byte";
      return false;
    }
    if (c != '\\') {
      columns.back() += c;
      continue;
    }
    // At the end of the line e becomes a 0 byte, which matches no escape, so a lone trailing
    // backslash is an error.
    char e = i + 1 < line.size() ? line[i + 1] : '\0';
    if (e == '\\') {
      columns.back() += '\\';
      i += 1;
    } else if (e == 't') {
      columns.back() += '\t';
      i += 1;
    } else if (e == 'x' && i + 3 < line.size() && hexDigit(line[i + 2]) >= 0 &&
               hexDigit(line[i + 3]) >= 0) {
      // For \x41 this gives 4 * 16 + 1 = 65, the letter A.
      int byte = hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]);
      if (byte == 0) {
        error = "a text may not hold a 0 byte (\\x00)";
        return false;
      }
      columns.back() += static_cast<char>(byte);
      i += 3;
    } else {
      error =
          "unknown escape after a backslash (write \\\\ for a backslash, \\t for a tab, "
          "\\xNN for a byte)";
      return false;
    }
  }
  return true;
}

}  // namespace

DataFile readDataFile(const std::filesystem::path& path, Problems& problems) {
  DataFile file;
  file.name = path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.add(file.name, 0, "cannot read the file");
    return file;
  }
  file.readable = true;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  int number = 0;
  // A final LF begins no further line: "a\nb\n" counts as two.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line is already counted here, so reported numbers agree with the file. The test sees the
    // text before escapes are resolved, so a first column beginning with # can be written \x23.
    if (line.empty() || line[0] == '#') continue;
    DataLine data;
    data.lineNumber = number;
    std::string error;
    if (!splitLine(line, data.columns, error)) {
      problems.add(file.name, number, error);
      continue;
    }
    file.lines.push_back(std::move(data));
  }
  file.lastLineNumber = number;
  return file;
}

}  // namespace ventrask::embed
