// ventrask-embed-tables DATA_DIR OUTPUT.cpp
//
// Reads the reference tables' data files under DATA_DIR, checks every count and the
// references between them, and writes a C++ source that defines the embedded item list
// (data/embedded_items.h): the country count and names, the bibliography triples, the six
// allele catalogues row after row (six items a row, the fifth always empty), the
// acknowledgement lines, the about-reference count and numbers. On any problem it prints
// "FILE:LINE: message" lines, writes nothing and exits 1, so the build stops.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data_file.h"

namespace fs = std::filesystem;
using ventrask::embed::DataFile;
using ventrask::embed::DataLine;
using ventrask::embed::Problems;
using ventrask::embed::readDataFile;

namespace {

struct TableShape {
  const char* path;  // under the data directory
  const char* what;  // plural noun for messages
  int rows;
  int columns;
};

constexpr TableShape kCountries{"countries.txt", "country names", 80, 1};
constexpr TableShape kReferences{"references.tsv", "references", 216, 3};
constexpr TableShape kAlleleTables[] = {
    {"alleles/glu-a1.tsv", "Glu-A1 rows", 23, 5}, {"alleles/glu-b1.tsv", "Glu-B1 rows", 85, 5},
    {"alleles/glu-d1.tsv", "Glu-D1 rows", 23, 5}, {"alleles/glu-a3.tsv", "Glu-A3 rows", 10, 5},
    {"alleles/glu-b3.tsv", "Glu-B3 rows", 13, 5}, {"alleles/glu-d3.tsv", "Glu-D3 rows", 12, 5},
};
constexpr TableShape kAcknowledgements{"acknowledgements.txt", "acknowledgement lines", 5, 1};
constexpr TableShape kAboutReferences{"about-references.txt", "about-page reference numbers", 20,
                                      1};
constexpr std::size_t kShortCitationMax = 173;
constexpr std::size_t kFullCitationMax = 249;
constexpr int kItemCount = 1751;

// Reads a table file and checks its row and column counts.
DataFile readTable(const fs::path& dir, const TableShape& shape, Problems& problems) {
  DataFile file = readDataFile(dir / shape.path, problems);
  if (!file.readable) return file;
  for (const DataLine& line : file.lines) {
    if (static_cast<int>(line.columns.size()) != shape.columns) {
      problems.add(file.name, line.lineNumber,
                   std::to_string(line.columns.size()) + " columns, expected " +
                       std::to_string(shape.columns) +
                       (shape.columns > 1 ? " (columns are separated by tabs)"
                                          : " (a tab must be written \\t)"));
    }
  }
  int count = static_cast<int>(file.lines.size());
  if (count > shape.rows) {
    problems.add(file.name, file.lines[shape.rows].lineNumber,
                 "more than " + std::to_string(shape.rows) + " " + shape.what +
                     ": the file must hold exactly " + std::to_string(shape.rows));
  } else if (count < shape.rows) {
    problems.add(file.name, file.lastLineNumber,
                 "only " + std::to_string(count) + " " + shape.what + ", expected " +
                     std::to_string(shape.rows));
  }
  return file;
}

// The column, or the empty text when the line is short (already reported).
const std::string& column(const DataLine& line, std::size_t c) {
  static const std::string empty;
  return c < line.columns.size() ? line.columns[c] : empty;
}

bool isPlainNumber(const std::string& text) {
  if (text.empty() || text.size() > 5 || text[0] == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoi(text) <= 32767;
}

// Appends a C++ string literal for any bytes: octal escapes keep every byte exact.
void appendLiteral(std::string& out, const std::string& text) {
  out += "{\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  out += "\", " + std::to_string(text.size()) + "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ventrask-embed-tables DATA_DIR OUTPUT.cpp\n");
    return 2;
  }
  const fs::path dir = argv[1];
  const fs::path output = argv[2];
  Problems problems;

  DataFile countries = readTable(dir, kCountries, problems);
  DataFile references = readTable(dir, kReferences, problems);
  std::vector<DataFile> alleles;
  for (const TableShape& shape : kAlleleTables) alleles.push_back(readTable(dir, shape, problems));
  DataFile acknowledgements = readTable(dir, kAcknowledgements, problems);
  DataFile aboutReferences = readTable(dir, kAboutReferences, problems);

  std::set<std::string> numbers;
  for (const DataLine& line : references.lines) {
    const std::string& number = column(line, 0);
    if (!isPlainNumber(number)) {
      problems.add(references.name, line.lineNumber,
                   "reference number \"" + number +
                       "\" is not a plain decimal number (digits only, no leading zero)");
    } else if (!numbers.insert(number).second) {
      problems.add(references.name, line.lineNumber,
                   "reference number " + number + " stands twice");
    }
    if (column(line, 1).size() > kShortCitationMax)
      problems.add(references.name, line.lineNumber,
                   "short citation of " + std::to_string(column(line, 1).size()) +
                       " characters, at most " + std::to_string(kShortCitationMax) + " fit");
    if (column(line, 2).size() > kFullCitationMax)
      problems.add(references.name, line.lineNumber,
                   "full citation of " + std::to_string(column(line, 2).size()) +
                       " characters, at most " + std::to_string(kFullCitationMax) + " fit");
  }
  auto checkCited = [&](const DataFile& file, const DataLine& line, const std::string& number) {
    if (references.readable && !numbers.count(number))
      problems.add(file.name, line.lineNumber,
                   "reference number \"" + number + "\" names no entry of references.tsv");
  };
  for (const DataFile& table : alleles)
    for (const DataLine& line : table.lines)
      if (!column(line, 4).empty()) checkCited(table, line, column(line, 4));
  for (const DataLine& line : aboutReferences.lines)
    checkCited(aboutReferences, line, column(line, 0));

  if (!problems.empty()) {
    for (const std::string& message : problems.all()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fprintf(stderr,
                 "ventrask-embed-tables: %zu problem(s) in the data files; nothing written\n",
                 problems.all().size());
    std::error_code ignored;
    fs::remove(output, ignored);
    return 1;
  }

  std::vector<std::string> items;
  items.push_back(std::to_string(kCountries.rows));
  for (const DataLine& line : countries.lines) items.push_back(column(line, 0));
  for (const DataLine& line : references.lines)
    for (std::size_t c = 0; c < 3; ++c) items.push_back(column(line, c));
  for (const DataFile& table : alleles)
    for (const DataLine& line : table.lines) {
      for (std::size_t c = 0; c < 4; ++c) items.push_back(column(line, c));
      items.emplace_back();  // the field that is always empty
      items.push_back(column(line, 4));
    }
  for (const DataLine& line : acknowledgements.lines) items.push_back(column(line, 0));
  items.push_back(std::to_string(kAboutReferences.rows));
  for (const DataLine& line : aboutReferences.lines) items.push_back(column(line, 0));
  if (static_cast<int>(items.size()) != kItemCount) {
    std::fprintf(stderr, "ventrask-embed-tables: %zu items assembled, expected %d\n", items.size(),
                 kItemCount);
    return 1;
  }

  std::string out =
      "// Generated by ventrask-embed-tables from the data files under data/. Do not edit.\n"
      "#include \"data/embedded_items.h\"\n\n"
      "namespace ventrask {\nnamespace {\n\n"
      "constexpr std::string_view kItems[] = {\n    {},\n";
  for (const std::string& item : items) {
    out += "    ";
    appendLiteral(out, item);
    out += ",\n";
  }
  out += "};\n\n}  // namespace\n\n";
  out += "int embeddedItemCount() { return " + std::to_string(kItemCount) + "; }\n\n";
  out +=
      "std::string_view embeddedItem(int n) {\n"
      "  return n >= 1 && n <= embeddedItemCount() ? kItems[n] : std::string_view();\n}\n\n"
      "}  // namespace ventrask\n";

  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) {
      std::fprintf(stderr, "%s:0: cannot write the file\n", temporary.string().c_str());
      return 1;
    }
  }
  std::error_code error;
  fs::rename(temporary, output, error);
  if (error) {
    std::fprintf(stderr, "%s:0: cannot write the file\n", output.string().c_str());
    return 1;
  }
  return 0;
}
