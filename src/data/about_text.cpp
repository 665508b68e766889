// AboutText: read() opens glu.txt read-only (without blocking; anything but a regular file
// reads as no bytes), reads through that handle in blocks only as far as 107 rows of three
// fields with the FieldScanner (the field rules of kincs.csv's texts); the handle stays open
// until the program ends. aboutLayout() turns a row's layout code and
// size into where and how the about page draws it.
#include "data/about_text.h"

#include "data/field_scanner.h"
#include "data/numeric_value.h"

namespace ventrask {

namespace {

const AboutRow& emptyRow() {
  static const AboutRow row;
  return row;
}

constexpr int kDefaultPoints = 10;

}  // namespace

void AboutText::read(const std::filesystem::path& file) {
  reader_.open(file);
  for (int r = 1; r <= kAboutRowCapacity; ++r) {
    if (r > kAboutRowsRead) {
      rows_[r] = AboutRow();
      continue;
    }
    AboutRow& row = rows_[r];
    reader_.parse([&](FieldScanner& scanner) {
      scanner.readText(row.code);
      scanner.readText(row.size);
      scanner.readText(row.text);
    });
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
