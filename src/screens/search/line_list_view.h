// LineListView: the lines named by the HitList, 87 to a page in three columns of 29, each with
// its name label and its six alleles, paged by next and back bullets. It keeps no lines: every
// page is one pass over kincs.csv from the first record, up to the page's last line, with the
// record number counting up on the console while the page is built. The allele search and the
// country list show it with their own settings and get back an outcome when the user leaves.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

struct App;

struct LineListSettings {
  int panelHeight = 0;
  int slot = 0;  // the PanelSlots slot that keeps the panel; 0: not kept
  bool countLine = false;
  int progressRow = 0;
  std::string_view backLabel;  // second line of the back-to-list label
};

inline constexpr LineListSettings kAlleleSearchListSettings{650, 2, true, 3, " search list "};
inline constexpr LineListSettings kCountryListSettings{600, 0, false, 1, " country list "};

inline constexpr int kLinesPerPage = 87;
inline constexpr int kLinesPerColumn = 29;

// INT(n / 87) + 1: a count that is a multiple of 87 gets a last, empty page.
inline constexpr int lineListPageCount(int n) {
  return n / kLinesPerPage + 1;
}

// Where line j (1..87) of a page stands: its column 0..2 and its y in the panel.
struct LinePlace {
  int column = 0;
  int y = 0;
};
inline constexpr LinePlace linePlace(int j) {
  const int c = (j - 1) / kLinesPerColumn;
  return {c, 20 * (j - kLinesPerColumn * c)};
}

// A name of more than 20 characters is cut to 20 and "..."; the label is then padded with
// blanks and cut to 25 characters.
std::string lineNameLabel(std::string_view name);

enum class LineListOutcome {
  Back,  // the back-to-list bullet, or any click on a one-page list; panel closed, console clear
  Other  // on a longer list, a click on no active bullet; the page stays as drawn
};

class LineListView {
 public:
  LineListView(App& app, const LineListSettings& settings) : app_(app), settings_(settings) {}

  // Opens the panel, draws page 1 and reads clicks until one ends the view.
  LineListOutcome show();
  // After Other: reads clicks on the page still shown, as show does after drawing it.
  LineListOutcome resume();
  // Clears the console and closes the panel when it is still open.
  void close();

  int page() const { return page_; }
  int pageCount() const { return pageCount_; }

 private:
  void drawPage();
  void drawLines();
  LineListOutcome handleClicks();

  App& app_;
  LineListSettings settings_;
  int panel_ = 0;  // handle of the open panel, 0 when closed
  int page_ = 1;
  int pageCount_ = 1;
};

}  // namespace ventrask
