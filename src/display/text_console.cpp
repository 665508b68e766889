#include "display/text_console.h"

#include "display/code_pages.h"
#include "display/number_text.h"

namespace ventrask {

TextConsole::TextConsole() { setSize(kConsoleRows, kConsoleColumns); }

void TextConsole::setSize(int rows, int columns) {
  rows_ = rows < 1 ? 1 : rows;
  columns_ = columns < 1 ? 1 : columns;
  cells_.assign(std::size_t(rows_) * columns_, ConsoleCell{' ', std::uint8_t(fg_), std::uint8_t(bg_)});
  rowGen_.assign(rows_, 0);
  if (row_ > rows_) row_ = rows_;
  if (column_ > columns_) column_ = columns_;
  touchAll();
}

void TextConsole::touch(int row) {
  ++generation_;
  rowGen_[row - 1] = generation_;
}

void TextConsole::touchAll() {
  ++generation_;
  for (auto& g : rowGen_) g = generation_;
}

void TextConsole::clear() {
  for (auto& c : cells_) c = ConsoleCell{' ', std::uint8_t(fg_), std::uint8_t(bg_)};
  row_ = 1;
  column_ = 1;
  touchAll();
}

void TextConsole::setColours(int foreground, int background) {
  fg_ = foreground & 15;
  bg_ = background & 15;
}

void TextConsole::locate(int row, int column) {
  if (row >= 1 && row <= rows_) row_ = row;
  if (column >= 1 && column <= columns_) column_ = column;
}

void TextConsole::put(std::uint8_t ch, std::uint8_t text) {
  cells_[std::size_t(row_ - 1) * columns_ + (column_ - 1)] =
      ConsoleCell{ch, std::uint8_t(fg_), std::uint8_t(bg_), text};
  touch(row_);
  // Past the right edge the cursor wraps to the next row, scrolling on the last one.
  if (++column_ > columns_) endLine();
}

void TextConsole::print(std::string_view text) { printCells(text, {}); }

void TextConsole::printWindows1252(std::string_view text) {
  const std::string shown = cp1252TextToConsole(text);
  std::string sides(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    if (shown[i] == '?' && text[i] != '?') sides[i] = text[i];
  printCells(shown, sides);
}

void TextConsole::printCells(std::string_view text, std::string_view sides) {
  const auto side = [&](std::size_t i) {
    return i < sides.size() ? static_cast<std::uint8_t>(sides[i]) : std::uint8_t(0);
  };
  std::size_t i = 0;
  for (; i < text.size() && !(row_ == rows_ && column_ == 1); ++i)
    put(static_cast<std::uint8_t>(text[i]), side(i));
  // From the start of the last row each full row of text scrolls the console by one, so of a
  // text with more full rows than the console has, only the last rows_ of them can show: the
  // ones before would be scrolled away unseen, at the cost of a scroll each.
  const std::size_t fullRows = (text.size() - i) / std::size_t(columns_);
  if (fullRows > std::size_t(rows_)) i += (fullRows - rows_) * std::size_t(columns_);
  for (; i < text.size(); ++i) put(static_cast<std::uint8_t>(text[i]), side(i));
}

void TextConsole::endLine() {
  column_ = 1;
  if (row_ < rows_)
    ++row_;
  else
    scrollUp();
}

void TextConsole::scrollUp() {
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(std::size_t(rows_) * columns_, ConsoleCell{' ', std::uint8_t(fg_), std::uint8_t(bg_)});
  touchAll();
}

void TextConsole::printAt(int row, int column, std::string_view text) {
  locate(row, column);
  print(text);
}

void TextConsole::printNumber(float value) {
  print(numberText(value));
  print(" ");
}

ConsoleCell TextConsole::cell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return ConsoleCell{};
  return cells_[std::size_t(row - 1) * columns_ + (column - 1)];
}

std::string TextConsole::text(int row, int column, int length) const {
  std::string s;
  for (int i = 0; i < length; ++i) s += char(cell(row, column + i).ch);
  return s;
}

}  // namespace ventrask
