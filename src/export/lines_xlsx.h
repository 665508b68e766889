// The lines as an XLSX workbook (libxlsxwriter): one sheet with the CSV's columns and the
// source count, a frozen header row with a filter, and column widths that fit the texts.
// Every cell is text except the numbers that are numbers (position, Payne score, RMAX,
// EXT, source count), so a spreadsheet turns nothing into a date or a formula. Texts are
// written as UTF-8; a control character XML cannot hold becomes U+FFFD.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "data/line_database.h"
#include "domain/payne_score.h"

namespace ventrask {

class LinesWorkbook {
 public:
  LinesWorkbook();
  ~LinesWorkbook();
  LinesWorkbook(const LinesWorkbook&) = delete;
  LinesWorkbook& operator=(const LinesWorkbook&) = delete;

  void add(int position, const LineRecord& record, const PayneResult& payne);
  // The .xlsx file's bytes, or none with the reason in error (no temporary file, say).
  std::optional<std::string> finish(std::string& error);

  static constexpr int kColumns = 17;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The text of a cell as the workbook writes it: UTF-8 with XML's forbidden controls replaced.
std::string xlsxCellText(std::string_view utf8);

}  // namespace ventrask
