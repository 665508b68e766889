// The hit list's arithmetic: page counts, the centring rule, where entries stand, which
// click names which entry.
#include <gtest/gtest.h>

#include "screens/lookup/hit_list_layout.h"

namespace ventrask {
namespace {

// A page holds 36 entries and a part-filled page counts as one, so 36 hits need one page and 37
// need two.
TEST(HitListLayout, PageCounts) {
  const struct {
    int hits, pages;
  } cases[] = {{1, 1}, {2, 1}, {36, 1}, {37, 2}, {72, 2}, {73, 3}, {108, 3}, {109, 4}, {144, 4}};
  for (const auto& c : cases) EXPECT_EQ(hitPageCount(c.hits), c.pages) << c.hits;
}

// The blanks are half of 40 - length, a half rounded to the even neighbour, kept between 0 and 12.
// Length 33 gives 3.5 and so 4; 35 gives 2.5 and so 2; 9 gives 15.5, held at 12.
TEST(HitListLayout, CentringHalvesToEvenAtMostTwelve) {
  const struct {
    std::size_t length;
    int blanks;
  } cases[] = {{0, 12}, {9, 12}, {15, 12}, {16, 12}, {17, 12}, {18, 11}, {33, 4},
               {34, 3}, {35, 2}, {37, 2},  {39, 0},  {40, 0},  {41, 0},  {120, 0}};
  for (const auto& c : cases) EXPECT_EQ(centringBlanks(c.length), c.blanks) << c.length;
}

// Entries run down a group of 12 before the next group starts. Frames stand 3 rows and 60 columns
// apart, counted from row 18, column 2, and the text lies 1 row and 2 columns further in: entry 13
// is group 2, row 1, with its frame at 18, 62 and its text at 19, 64.
TEST(HitListLayout, EntryPlaces) {
  const struct {
    int b, group, row, frameTop, frameLeft, textRow, textColumn;
  } cases[] = {{1, 1, 1, 18, 2, 19, 4},      {12, 1, 12, 51, 2, 52, 4},
               {13, 2, 1, 18, 62, 19, 64},   {24, 2, 12, 51, 62, 52, 64},
               {25, 3, 1, 18, 122, 19, 124}, {36, 3, 12, 51, 122, 52, 124}};
  for (const auto& c : cases) {
    const EntryPlace p = entryPlace(c.b);
    EXPECT_EQ(p.group, c.group) << c.b;
    EXPECT_EQ(p.row, c.row) << c.b;
    EXPECT_EQ(p.frameTop, c.frameTop) << c.b;
    EXPECT_EQ(p.frameLeft, c.frameLeft) << c.b;
    EXPECT_EQ(p.textRow, c.textRow) << c.b;
    EXPECT_EQ(p.textColumn, c.textColumn) << c.b;
  }
}

// The groups take columns 3 to 44, 63 to 104 and 123 to 164; a column between or outside them
// gives the fallback.
TEST(HitListLayout, ColumnGroups) {
  const struct {
    int column, fallback, group;
  } cases[] = {{2, 3, 3},   {3, 3, 1},   {44, 3, 1},  {45, 2, 2},  {62, 1, 1},  {63, 1, 2},
               {104, 1, 2}, {105, 1, 1}, {123, 1, 3}, {164, 1, 3}, {165, 2, 2}, {0, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(columnGroup(c.column, c.fallback), c.group) << c.column;
}

// An entry answers to 3 screen rows, the first from row 18, and 0 means no entry. On page 2, row
// 25 of group 1 is the third entry down, 36 + 3 = 39; row 24 of group 2 would be 36 + 12 + 3 = 51,
// past the 50 hits, and gives 0.
TEST(HitListLayout, SelectionNamesOnlyDrawnEntries) {
  const struct {
    int page, row, group, hits, element;
  } cases[] = {
      {1, 18, 1, 50, 1},    {1, 20, 1, 50, 1},  {1, 21, 1, 50, 2},  {1, 53, 1, 50, 12},
      {1, 19, 2, 50, 13},   {1, 52, 3, 50, 36}, {2, 19, 1, 50, 37}, {2, 25, 1, 50, 39},
      {2, 19, 2, 50, 49},   {2, 21, 2, 50, 50}, {2, 24, 2, 50, 0},  {2, 19, 3, 50, 0},
      {1, 17, 1, 50, 0},    {1, 14, 1, 50, 0},  {1, 0, 1, 50, 0},   {1, 54, 1, 50, 0},
      {1, 56, 3, 50, 0},    {1, 22, 1, 2, 2},   {1, 24, 1, 2, 0},   {1, 19, 2, 2, 0},
      {4, 52, 3, 144, 144}, {1, -40, 1, 50, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectedElement(c.page, c.row, c.group, c.hits), c.element)
        << "page " << c.page << " row " << c.row << " group " << c.group;
  }
}

}  // namespace
}  // namespace ventrask
