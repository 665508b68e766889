// CSV rows as RFC 4180 writes them, appended to one output text: fields separated by
// commas, a field that holds a comma, a double quote, a CR or a LF put in double quotes with
// its quotes doubled, each row ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

class CsvWriter {
 public:
  explicit CsvWriter(std::string& out) : out_(out) {}

  void field(std::string_view utf8);
  // A text of the data files: Windows-1252, written as UTF-8.
  void windows1252Field(std::string_view bytes);
  // Starts a field whose text needs no quotes (a number, say): the caller appends it to the
  // text returned.
  std::string& plainField() {
    separate();
    return out_;
  }
  void endRow();

 private:
  void separate();

  std::string& out_;
  bool first_ = true;
};

}  // namespace ventrask
