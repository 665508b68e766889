// The paged list's arithmetic: page count, where a line of a page stands, the name label.
#include <gtest/gtest.h>

#include <string>

#include "screens/search/line_list_view.h"

namespace ventrask {
namespace {

// Pins the paged list's arithmetic with tables of inputs and expected results, for the page count,
// the place of a line on its page and the name label. The cases sit on both sides of each limit,
// and every expectation carries its input, so a failure names the case.
TEST(SearchLineListLayout, PageCountAddsAnEmptyPageAtMultiplesOf87) {
  struct Case {
    int n, pages;
  };
  // 8479 lines fill 97 pages of 87 (8439) and leave 40 for page 98.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{29, 1}, Case{30, 1}, Case{86, 1}, Case{87, 2},
                        Case{88, 2}, Case{174, 3}, Case{175, 3}, Case{8479, 98}}) {
    EXPECT_EQ(lineListPageCount(c.n), c.pages) << "n = " << c.n;
  }
}

TEST(SearchLineListLayout, LinesFillThreeColumnsOf29) {
  struct Case {
    int j, column, y;
  };
  // j counts from 1 within a page, 20 units per line: 29 gives 580, and 30 starts the next column
  // at 20.
  for (const Case& c : {Case{1, 0, 20}, Case{29, 0, 580}, Case{30, 1, 20}, Case{58, 1, 580},
                        Case{59, 2, 20}, Case{87, 2, 580}}) {
    const LinePlace place = linePlace(c.j);
    EXPECT_EQ(place.column, c.column) << "j = " << c.j;
    EXPECT_EQ(place.y, c.y) << "j = " << c.j;
  }
}

TEST(SearchLineListLayout, NameLabelCutsAfter20AndPadsWith16Blanks) {
  struct Case {
    std::string name, label;
  };
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  // No label here exceeds 25 characters: ten letters keep 15 blanks, and a cut name with its three
  // dots keeps two.
  for (const Case& c : {
           Case{"", std::string(16, ' ')},
           Case{"Kukri", "Kukri" + std::string(16, ' ')},
           Case{"NINECHARS", "NINECHARS" + std::string(16, ' ')},
           Case{"TENCHARS10", "TENCHARS10" + std::string(15, ' ')},
           Case{twenty, twenty + "     "},
           Case{twenty + "U", twenty + "...  "},
           Case{twenty + "UVWXYZ0123456789", twenty + "...  "},
       }) {
    EXPECT_EQ(lineNameLabel(c.name), c.label) << "name \"" << c.name << "\"";
  }
}

}  // namespace
}  // namespace ventrask
