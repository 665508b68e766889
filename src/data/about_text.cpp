// AboutText: read() opens glu.txt read-only, reads its bytes through that handle and takes
// 107 rows of three fields with the FieldScanner (the field rules of kincs.csv's texts);
// the handle stays open until the program ends. aboutLayout() turns a row's layout code and
// size into where and how the about page draws it.
#include "data/about_text.h"

#include <sys/stat.h>

#include <vector>

#include "data/field_scanner.h"
#include "data/numeric_value.h"

namespace ventrask {

namespace {

const AboutRow& emptyRow() {
  static const AboutRow row;
  return row;
}

void readAll(std::FILE* file, std::vector<char>& bytes) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
}

constexpr int kDefaultPoints = 10;

}  // namespace

AboutText::~AboutText() {
  if (file_) std::fclose(file_);
}

void AboutText::read(const std::filesystem::path& file) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(file.c_str(), "rb");
  std::vector<char> bytes;
  if (file_) readAll(file_, bytes);
  FieldScanner scanner(bytes.data(), bytes.data() + bytes.size());
  for (int r = 1; r <= kAboutRowCapacity; ++r) {
    if (r > kAboutRowsRead) {
      rows_[r] = AboutRow();
      continue;
    }
    scanner.readText(rows_[r].code);
    scanner.readText(rows_[r].size);
    scanner.readText(rows_[r].text);
  }
}

const AboutRow& AboutText::row(int r) const {
  return r >= 1 && r <= kAboutRowCapacity ? rows_[r] : emptyRow();
}

AboutLayout aboutLayout(const AboutRow& row) {
  AboutLayout layout;
  layout.points = toInt16(numericValue(row.size));
  if (layout.points == 0) layout.points = kDefaultPoints;
  const std::string_view code = row.code;
  if (numericValue(code) == 2) {
    layout.kind = AboutLayout::Kind::Heading;
  } else if (!code.empty() && (code[0] == 'A' || code[0] == 'B')) {
    layout.kind = code[0] == 'A' ? AboutLayout::Kind::Italic : AboutLayout::Kind::Bold;
    // Characters 2 to 5 hold y, 6 to 9 x; a shorter code gives 0 for what is missing.
    auto part = [&](std::size_t from) {
      return from < code.size() ? toInt16(numericValue(code.substr(from, 4))) : 0;
    };
    layout.y = part(1);
    layout.x = part(5);
  }
  return layout;
}

}  // namespace ventrask
