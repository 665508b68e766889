/*
 * Draws a double-line box on the console, either left open or filled with solid blocks. Both
 * public functions go through frame(), which sets the colours and prints the border;
 * filledButton() then prints its blocks over the inside, so the frame has to come first.
 */
#include "display/console_controls.h"

#include <string>

namespace ventrask {

namespace {

constexpr char kTopLeft = char(201), kHorizontal = char(205), kTopRight = char(187),
               kVertical = char(186), kBottomLeft = char(200), kBottomRight = char(188),
               kBlock = char(219);

// The box takes columns + 4 cells across: with left 10 and columns 3 the corners stand at 11 and
// 15, and the inside is 12 to 14.
void frame(TextConsole& console, int colour, int top, int left, int rows, int columns) {
  console.setColours(colour, 15);
  std::string line = " ";
  line += kTopLeft;
  line += std::string(columns > 0 ? columns : 0, kHorizontal);
  line += kTopRight;
  line += ' ';
  console.locate(top, left);
  console.print(line);
  console.endLine();
  for (int j = 1; j <= rows; ++j) {
    console.locate(top + j, left + 1);
    console.print(std::string{kVertical, ' '});
    console.endLine();
    console.locate(top + j, left + 1 + columns);
    console.print(std::string{' ', kVertical});
    console.endLine();
  }
  // Reuses the top line; the corners sit just inside its end blanks.
  line[1] = kBottomLeft;
  line[line.size() - 2] = kBottomRight;
  console.locate(top + rows + 1, left);
  console.print(line);
  console.endLine();
}

}  // namespace

void filledButton(TextConsole& console, int colour, int top, int left, int innerRows,
                  int innerColumns) {
  frame(console, colour, top, left, innerRows, innerColumns);
  const std::string blocks(innerColumns > 0 ? innerColumns : 0, kBlock);
  for (int j = 1; j <= innerRows; ++j) {
    console.locate(top + j, left + 2);
    console.print(blocks);
    console.endLine();
  }
}

void openFrame(TextConsole& console, int colour, int top, int left, int innerRows,
               int innerColumns) {
  frame(console, colour, top, left, innerRows, innerColumns);
}

}  // namespace ventrask
