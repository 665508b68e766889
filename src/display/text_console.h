// The text console: 125 x 200 cells of code-page-437 bytes with a colour pair each (and the
// Windows-1252 letter a cell shows as '?' where it was written from such a text), a cursor
// and current colours. Writes run rightwards from the cursor, wrap at the right edge and
// scroll the buffer up one row when they pass the last row, as a console does.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/geometry.h"

namespace ventrask {

struct ConsoleCell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  // The Windows-1252 byte a cell written from such a text stands for, where code page 437
  // lacks that letter and the cell shows '?' (0: the cell means what it shows). Only readers
  // of the text (the page's text layer) use it; the glyph is ch's.
  std::uint8_t text = 0;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

class TextConsole {
 public:
  TextConsole();

  void setSize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  void clear();
  void setColours(int foreground, int background);
  void locate(int row, int column);
  void print(std::string_view text);
  // locate, then print.
  void printAt(int row, int column, std::string_view text);
  // Prints a Windows-1252 text (a name, a typed code) as code page 437: a letter the console
  // lacks shows as '?', and its cell keeps the letter's Windows-1252 byte (ConsoleCell::text).
  void printWindows1252(std::string_view text);
  void endLine();
  void printNumber(float value);

  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

  // 1-based; cells outside the buffer read as a blank.
  ConsoleCell cell(int row, int column) const;
  // The columns() cells of a row (1-based) in order, or null for a row outside the buffer.
  const ConsoleCell* rowCells(int row) const {
    return row >= 1 && row <= rows_ ? cells_.data() + std::size_t(row - 1) * columns_ : nullptr;
  }
  // The characters of one row from a column, for tests and screens that read back labels.
  std::string text(int row, int column, int length) const;

  // Change counters: the whole console, and each row (1-based); the renderer redraws only
  // the rows whose counter moved.
  std::uint64_t generation() const { return generation_; }
  std::uint64_t rowGeneration(int row) const {
    return row >= 1 && row <= rows_ ? rowGen_[row - 1] : 0;
  }

 private:
  void put(std::uint8_t ch, std::uint8_t text = 0);
  // print, with the Windows-1252 side bytes of each character (empty: none).
  void printCells(std::string_view text, std::string_view sides);
  void scrollUp();
  void touch(int row);
  void touchAll();

  int rows_ = kConsoleRows;
  int columns_ = kConsoleColumns;
  std::vector<ConsoleCell> cells_;
  int fg_ = 7, bg_ = 0;
  int row_ = 1, column_ = 1;
  std::uint64_t generation_ = 0;
  std::vector<std::uint64_t> rowGen_;
};

}  // namespace ventrask
