/*
 * Builds a workbook in a temporary file through libxlsxwriter and hands back its bytes. The
 * constructor makes the file and the header row, add() fills the next row from one record, and
 * finish() sets the column widths, closes the workbook and reads the file back. A failed step sets
 * a shared flag, after which add() does nothing and finish() reports an error. Rows must be added
 * before finish(), because closing the workbook frees the sheet they go to. The destructor removes
 * the temporary file.
 */
#include "export/lines_xlsx.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/locus.h"
#include "export/line_csv.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

namespace {

constexpr int kSourceSlots = 7;
constexpr std::size_t kMaxCellBytes = 32000;  // below Excel's 32767 characters a cell

// Skips UTF-8 continuation bytes (10xxxxxx): é is the two bytes C3 A9 and counts once.
std::size_t charactersOf(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The value as the CSV writes it (seven significant digits), read back as a double, so
// the sheet shows 11.3 and not the float's 11.300000190734863.
double sevenDigitNumber(float value) {
  std::string text;
  appendSevenDigits(text, value);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::string xlsxCellText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    // XML 1.0 allows no control characters below 0x20 except these three. Replacing NUL also
    // matters because the cell is later passed on as a C string, which would end there.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') out += "\xEF\xBF\xBD";
    else out += c;
  }
  // Checked after the replacements, since each turns one byte into three.
  if (out.size() > kMaxCellBytes) {
    // out[cut] is the first byte dropped. If it continues a character, the cut moves back to where
    // that character starts: with é in bytes 31999 and 32000, the text keeps 31999 bytes and loses
    // the é whole.
    std::size_t cut = kMaxCellBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

struct LinesWorkbook::Impl {
  std::filesystem::path file;
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* header = nullptr;
  // The next row to write, counted from 0; the header takes row 0.
  lxw_row_t row = 0;
  // The widest text so far in each column, in characters. It is indexed without a check, so
  // kColumns must cover every column the constructor and add() write.
  std::array<std::size_t, kColumns> widths{};
  bool failed = false;

  void text(lxw_col_t column, std::string_view utf8, lxw_format* format = nullptr) {
    const std::string cell = xlsxCellText(utf8);
    widths[column] = std::max(widths[column], charactersOf(cell));
    if (cell.empty()) return;  // an empty field is an empty cell
    if (worksheet_write_string(sheet, row, column, cell.c_str(), format) != LXW_NO_ERROR)
      failed = true;
  }
  // The cell stores only a double, so the caller gives the length of the number as text.
  void number(lxw_col_t column, double value, std::size_t shownWidth) {
    widths[column] = std::max(widths[column], shownWidth);
    if (worksheet_write_number(sheet, row, column, value, nullptr) != LXW_NO_ERROR) failed = true;
  }
};

LinesWorkbook::LinesWorkbook() : impl_(std::make_unique<Impl>()) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "ventrask-XXXXXX.xlsx").string();
  if (ec) pattern = "/tmp/ventrask-XXXXXX.xlsx";
  // mkstemps replaces the six X in place; 5 is the length of ".xlsx" after them. The descriptor is
  // not needed, as libxlsxwriter opens the file by name.
  const int fd = ::mkstemps(pattern.data(), 5);
  if (fd < 0) {
    impl_->failed = true;
    return;
  }
  ::close(fd);
  // Set only once the file exists, so the destructor has nothing to remove when creating it
  // failed.
  impl_->file = pattern;
  impl_->workbook = workbook_new(pattern.c_str());
  if (!impl_->workbook) {
    impl_->failed = true;
    return;
  }
  impl_->sheet = workbook_add_worksheet(impl_->workbook, "lines");
  impl_->header = workbook_add_format(impl_->workbook);
  format_set_bold(impl_->header);
  format_set_bottom(impl_->header, LXW_BORDER_THIN);
  lxw_col_t column = 0;
  for (std::string_view name : {"position", "name", "origin"}) impl_->text(column++, name, impl_->header);
  for (int locus = 1; locus <= kLocusCount; ++locus)
    impl_->text(column++, locusName(locus), impl_->header);
  for (int locus = kGluA1; locus <= kGluD1; ++locus)
    impl_->text(column++, std::string(locusName(locus)) + " subunits", impl_->header);
  for (std::string_view name : {"Payne score", "rmax", "ext", "source count", "sources"})
    impl_->text(column++, name, impl_->header);
  worksheet_freeze_panes(impl_->sheet, 1, 0);
  ++impl_->row;
}

LinesWorkbook::~LinesWorkbook() {
  // Still set only if finish() did not close it. Closing frees the workbook but also writes the
  // file, so it comes before the removal.
  if (impl_->workbook) workbook_close(impl_->workbook);
  if (!impl_->file.empty()) {
    std::error_code ec;
    std::filesystem::remove(impl_->file, ec);
  }
}

void LinesWorkbook::add(int position, const LineRecord& record, const PayneResult& payne) {
  Impl& w = *impl_;
  // Rows count from 0, so LXW_ROW_MAX is already one past the last row of a sheet.
  if (w.failed || w.row >= LXW_ROW_MAX) return;
  lxw_col_t column = 0;
  w.number(column++, position, std::to_string(position).size());
  w.text(column++, windows1252ToUtf8(record.name));
  w.text(column++, windows1252ToUtf8(record.origin));
  for (int locus = 1; locus <= kLocusCount; ++locus)
    w.text(column++, windows1252ToUtf8(record.alleles[locus]));
  for (int locus = kGluA1; locus <= kGluD1; ++locus)
    w.text(column++, windows1252ToUtf8(payne.subunits[locus]));
  // column moves on even without a value: a line with no valid score gets a blank cell, and its
  // rmax still lands under its own heading.
  auto optionalNumber = [&](bool has, float value) {
    if (has) {
      std::string shown;
      appendSevenDigits(shown, value);
      w.number(column, sevenDigitNumber(value), shown.size());
    }
    ++column;
  };
  optionalNumber(payne.valid(), payne.score);
  optionalNumber(record.rmax() > 0, record.rmax());
  optionalNumber(record.ext() > 0, record.ext());
  const int used = std::clamp<int>(record.sourceCount(), 0, kSourceSlots);
  // used is at most 7, so it is one digit wide.
  w.number(column++, used, 1);
  std::string sources;
  for (int i = 1; i <= used; ++i) {
    if (i > 1) sources += ' ';
    sources += std::to_string(record.sourceRef(i));
  }
  w.text(column++, sources);
  ++w.row;
}

std::optional<std::string> LinesWorkbook::finish(std::string& error) {
  Impl& w = *impl_;
  if (w.failed || !w.workbook) {
    error = "the workbook could not be written (no temporary file?)";
    return std::nullopt;
  }
  for (lxw_col_t column = 0; column < kColumns; ++column) {
    // Two characters of margin, within limits: "ext" alone would give 5 and gets 6, a text of 80
    // characters gets 60.
    const double width = static_cast<double>(std::clamp<std::size_t>(w.widths[column] + 2, 6, 60));
    worksheet_set_column(w.sheet, column, column, width, nullptr);
  }
  // row is one past the last row written, hence the - 1; with no records the range is the header
  // alone.
  worksheet_autofilter(w.sheet, 0, 0, w.row - 1, kColumns - 1);
  const lxw_error closed = workbook_close(w.workbook);
  // workbook_close frees the workbook even when it fails, so the pointer is cleared before the
  // result is checked; otherwise the destructor would close it again.
  w.workbook = nullptr;
  if (closed != LXW_NO_ERROR) {
    error = std::string("the workbook could not be written: ") + lxw_strerror(closed);
    return std::nullopt;
  }
  std::ifstream in(w.file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    error = "the written workbook could not be read back";
    return std::nullopt;
  }
  return std::move(bytes).str();
}

}  // namespace ventrask
