#include "walk_events.h"

#include <algorithm>
#include <iterator>

#include "display/geometry.h"
#include "display/keys.h"

namespace ventrask::walk {

namespace {

// Typed characters: mostly letters and digits, with the "/" and "-" of allele codes; "/" also
// ends the program at any wait for a key.
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

const std::vector<std::string>& namedKeys() {
  static const std::vector<std::string> keys = {
      "Tab",  "Space", "F1",    "F2",   "F5",  "F10",    "F11",      "F12",    "Up",
      "Down", "Left",  "Right", "Home", "End", "PageUp", "PageDown", "Insert", "Delete"};
  return keys;
}

}  // namespace

const std::vector<CellBlock>& screenCellBlocks() {
  // column1, column2, row1, row2 of the click ranges of every screen, their markers and the
  // cells just outside them.
  static const std::vector<CellBlock> blocks = {
      // main menu: markers, the band of columns 30 to 60, the rows above and below the lines
      {49, 52, 11, 50},
      {30, 60, 10, 51},
      {29, 29, 10, 51},
      {61, 61, 10, 51},
      // about pages and their references
      {155, 158, 11, 14},
      {155, 158, 20, 23},
      {155, 158, 30, 33},
      {155, 158, 40, 43},
      {154, 154, 10, 44},
      {155, 200, 1, 60},
      // reference list
      {145, 149, 11, 17},
      {145, 149, 18, 18},
      {145, 149, 19, 30},
      {145, 149, 31, 40},
      {140, 200, 1, 10},
      // lookup: no-hit buttons, hit-list paging and entries, record-view buttons
      {139, 145, 8, 11},
      {139, 145, 12, 15},
      {138, 138, 8, 15},
      {152, 157, 10, 13},
      {152, 157, 15, 17},
      {152, 157, 14, 14},
      {3, 44, 15, 56},
      {63, 104, 15, 56},
      {123, 164, 15, 56},
      {45, 62, 18, 54},
      {140, 145, 12, 14},
      {140, 145, 15, 18},
      {140, 145, 19, 21},
      {140, 145, 22, 24},
      {140, 145, 25, 29},
      {138, 139, 12, 29},
      // alphabetic list: paging band buttons, leave area, entries, below the entries; card
      {1, 6, 1, 13},
      {18, 20, 1, 13},
      {48, 50, 1, 13},
      {63, 65, 1, 13},
      {94, 96, 1, 13},
      {107, 109, 1, 13},
      {137, 139, 1, 13},
      {149, 151, 1, 13},
      {141, 200, 14, 60},
      {1, 140, 14, 58},
      {1, 140, 59, 66},
      {129, 131, 1, 66},
      {157, 163, 35, 39},
      // allele catalogue: menu rows, the rows around 40, the table's paging and back rows
      {160, 164, 13, 13},
      {160, 164, 17, 17},
      {160, 164, 21, 21},
      {160, 164, 30, 30},
      {160, 164, 34, 34},
      {160, 164, 38, 38},
      {1, 200, 39, 42},
      {160, 164, 10, 12},
      {160, 164, 20, 22},
      // country list: leave columns, the six name columns and the gaps between them
      {150, 200, 1, 66},
      {4, 24, 13, 59},
      {28, 48, 13, 59},
      {52, 72, 13, 59},
      {76, 96, 13, 59},
      {100, 120, 13, 59},
      {124, 144, 13, 29},
      {25, 27, 14, 58},
      {121, 123, 14, 58},
      {1, 150, 1, 12},
      // paged list of lines: next, back, back-to-list bullets and their edges
      {156, 162, 20, 24},
      {156, 162, 11, 14},
      {156, 162, 29, 32},
      {155, 155, 10, 35},
      // allele selection: locus bullets, start and leave bullets, the rows around them
      {135, 139, 13, 13},
      {135, 139, 17, 17},
      {135, 139, 21, 21},
      {135, 139, 30, 30},
      {135, 139, 34, 34},
      {135, 139, 38, 38},
      {134, 140, 42, 46},
      {134, 140, 47, 52},
      {1, 133, 1, 45},
  };
  return blocks;
}

EventGenerator::EventGenerator(std::uint64_t seed, std::vector<std::string> names)
    : rng_(seed), names_(std::move(names)) {}

WalkStep EventGenerator::key(const std::string& name) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = name.size() == 1 ? name : keyTextForName(name).value_or(std::string(1, ' '));
  return {"key " + name, {e}};
}

WalkStep EventGenerator::character() {
  const int r = below(100);
  char c;
  if (r < 62)
    c = kLetters[below(static_cast<int>(kLetters.size()))];
  else if (r < 86)
    c = kDigits[below(static_cast<int>(kDigits.size()))];
  else if (r < 95)
    c = '-';
  else
    c = '/';
  return key(std::string(1, c));
}

WalkStep EventGenerator::namePrefix() {
  if (names_.empty()) return character();
  const std::string& name = names_[below(static_cast<int>(names_.size()))];
  const int length = std::min<int>(static_cast<int>(name.size()), between(1, 4));
  WalkStep step;
  step.line = "type ";
  for (int i = 0; i < length; ++i) {
    // Only characters a script can type stand for themselves; others become letters.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const char typed = c >= 32 && c < 127 ? static_cast<char>(c) : 'A';
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = std::string(1, typed);
    step.events.push_back(e);
    step.line += typed;
  }
  if (step.events.empty()) return character();
  queued_.push_back(key("Enter"));
  return step;
}

WalkStep EventGenerator::click(int column, int row) {
  column = std::clamp(column, 1, kConsoleColumns);
  row = std::clamp(row, 1, kConsoleRows);
  InputEvent press;
  press.kind = InputEvent::Kind::MousePress;
  press.cell = {column, row};
  const std::string cell = ' ' + std::to_string(column) + " " + std::to_string(row);
  const int r = below(100);
  if (r < 12) {
    press.button = 2;
    return {"rclick" + cell, {press}};
  }
  if (r < 27) {
    InputEvent twice = press;
    twice.kind = InputEvent::Kind::MouseDouble;
    return {"dclick" + cell, {press, twice}};
  }
  return {"click" + cell, {press}};
}

WalkStep EventGenerator::clickOnBlock() {
  const auto& blocks = screenCellBlocks();
  const CellBlock& b = blocks[below(static_cast<int>(blocks.size()))];
  int column = between(b.column1, b.column2), row = between(b.row1, b.row2);
  if (chance(15)) {
    // Just off the block's edge.
    if (chance(50))
      row += chance(50) ? b.row2 - row + 1 : b.row1 - row - 1;
    else
      column += chance(50) ? b.column2 - column + 1 : b.column1 - column - 1;
  }
  return click(column, row);
}

WalkStep EventGenerator::clickAnywhere() {
  // Mostly the rows the window shows; sometimes the console's hidden rows below them.
  const int lastRow = chance(90) ? 66 : kConsoleRows;
  return click(between(1, kConsoleColumns), between(1, lastRow));
}

void EventGenerator::prepend(std::vector<WalkStep> steps) {
  queued_.insert(queued_.begin(), std::make_move_iterator(steps.begin()),
                 std::make_move_iterator(steps.end()));
}

WalkStep EventGenerator::next() {
  if (!queued_.empty()) {
    WalkStep step = std::move(queued_.front());
    queued_.erase(queued_.begin());
    return step;
  }
  const int r = below(1000);
  if (r < 220) return character();
  if (r < 290) return key("Enter");
  if (r < 320) return key("Esc");
  if (r < 340) return key("Backspace");
  if (r < 360) return key(namedKeys()[below(static_cast<int>(namedKeys().size()))]);
  if (r < 390) return namePrefix();
  if (r < 820) return clickOnBlock();
  return clickAnywhere();
}

}  // namespace ventrask::walk
