// One CSV row as RFC 4180 writes it: fields separated by commas, a field that holds a comma,
// a double quote, a CR or a LF put in double quotes with its quotes doubled, the row ended by
// CR LF.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

class CsvRow {
 public:
  void add(std::string_view field);
  // The row with its line end; the row is empty again afterwards.
  std::string take();

 private:
  std::string text_;
  bool first_ = true;
};

}  // namespace ventrask
