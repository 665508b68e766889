// Hit-list arithmetic; see the header.
#include "screens/lookup/hit_list_layout.h"

#include <algorithm>
#include <cmath>

namespace ventrask {
namespace {

// Plain division truncates toward zero: -1 / 3 gives 0, while this gives -1.
int floorDiv(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

int hitPageCount(int hits) {
  // Rounds up: 37 hits give 72 / 36 = 2.
  return hits <= 0 ? 0 : (hits + kHitsPerPage - 1) / kHitsPerPage;
}

int centringBlanks(std::size_t length) {
  if (length >= static_cast<std::size_t>(kEntryWidth)) return 0;
  // (40 - L) / 2 is a whole number or a half; nearbyint rounds halves to even.
  const double half = (kEntryWidth - static_cast<double>(length)) / 2;
  // Length 35 gives 2.5 and so 2 blanks; length 33 gives 3.5 and so 4.
  return std::min(12, static_cast<int>(std::nearbyint(half)));
}

// Entry 14 is group 2, row 2, with its frame at row 21, column 62.
EntryPlace entryPlace(int b) {
  EntryPlace p;
  p.group = (b - 1) / kEntriesPerGroup + 1;
  p.row = b - kEntriesPerGroup * (p.group - 1);
  p.frameTop = 3 * (p.row - 1) + 18;
  p.frameLeft = 60 * (p.group - 1) + 2;
  p.textRow = p.frameTop + 1;
  p.textColumn = p.frameLeft + 2;
  return p;
}

int columnGroup(int column, int fallback) {
  if (column >= 3 && column <= 44) return 1;
  if (column >= 63 && column <= 104) return 2;
  if (column >= 123 && column <= 164) return 3;
  return fallback;
}

int selectedElement(int page, int clickRow, int group, int hitCount) {
  // Click rows 18 to 20 give entry row 1, matching the three-row step in entryPlace().
  const int entryRow = floorDiv(clickRow - 15, 3);
  if (entryRow < 1 || entryRow > kEntriesPerGroup || group < 1 || group > 3) return 0;
  const int element = kHitsPerPage * (page - 1) + kEntriesPerGroup * (group - 1) + entryRow;
  // Rejects empty places on a partly filled last page.
  return element >= 1 && element <= hitCount ? element : 0;
}

}  // namespace ventrask
