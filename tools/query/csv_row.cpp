/*
 * Collects fields in add and hands the finished row over in take, which resets the state for the
 * next row.
 */
#include "csv_row.h"

namespace ventrask {

void CsvRow::add(std::string_view field) {
  // first_ decides on the comma, not an empty text_: an empty field followed by "a" must give
  // ",a".
  if (!first_) text_ += ',';
  first_ = false;
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    text_ += field;
    return;
  }
  text_ += '"';
  for (char c : field) {
    if (c == '"') text_ += '"';
    text_ += c;
  }
  text_ += '"';
}

std::string CsvRow::take() {
  std::string row = std::move(text_);
  row += "\r\n";
  text_.clear();
  first_ = true;
  return row;
}

}  // namespace ventrask
