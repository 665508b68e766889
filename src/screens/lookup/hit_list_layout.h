// The arithmetic of the hit list: 36 entries to a page in three column groups of twelve,
// each entry in a console frame three rows below the one before, its text centred by
// blanks; and the way a click's row and column name an entry.
#pragma once

#include <cstddef>

namespace ventrask {

inline constexpr int kHitsPerPage = 36;
inline constexpr int kEntriesPerGroup = 12;
inline constexpr int kMostHits = 144;  // four pages
inline constexpr int kEntryWidth = 40;

// 1 for 1 to 36 hits, 2 for 37 to 72, and so on; 0 for none.
int hitPageCount(int hits);

// Blanks before an entry text of this length: half of what it lacks of 40 characters,
// rounded to the nearest integer (halves to the even one), at most 12.
int centringBlanks(std::size_t length);

struct EntryPlace {
  int group = 1;  // column group 1..3
  int row = 1;    // row in the group 1..12
  int frameTop = 0, frameLeft = 0;
  int textRow = 0, textColumn = 0;
};
// Where entry b (1..36) of a page stands on the console.
EntryPlace entryPlace(int b);

// The column group a click column names, or fallback outside the three groups.
int columnGroup(int column, int fallback);

// The HitList element a click on page names (1..hitCount), or 0 when the click lands on
// no drawn entry.
int selectedElement(int page, int clickRow, int group, int hitCount);

}  // namespace ventrask
