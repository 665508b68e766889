// A locus table prints, per AlleleRow, the code, the subunits, the standard cultivar and the
// short citation of the row's reference, found by comparing number texts. The six tables
// share one layout and differ only in the rows of the family table below. Clicks are read by
// row only: row 41 leaves; in the paged table rows 11 and 21 page up and down.
#include "screens/lists/locus_table_view.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "display/number_text.h"

namespace ventrask {
namespace {

struct TableStyle {
  const char* titlePrefix;
  bool showsItem5;
  int citationX;
  int backLabelRow, backLabelColumn;
  bool paged;
};

// The locus number is the index, so entry 0 only fills the place before locus 1. Where item 5 is
// shown it takes x 305, which moves the citation out to 505.
constexpr TableStyle kStyles[] = {
    {"", false, 305, 37, 161, false},        {"GLU-1A ", false, 305, 37, 161, false},
    {"GLU-1B ", false, 305, 43, 162, true},  {"GLU-1D ", false, 305, 37, 161, false},
    {"GLU-3A ", false, 305, 37, 161, false}, {"GLU-3B ", true, 505, 37, 161, false},
    {"GLU-3D ", true, 505, 37, 161, false},
};

// The 25th row prints at y 520, inside the 550-high box that clearPanel() paints; a 27th would
// start at 560, beyond its reach.
constexpr int kRowsPerPage = 25;
constexpr int kButtonColumn = 160;
// Clicks are compared with one exact row, one below the marker's top row, so each pair of values
// must move together.
constexpr int kBackTopRow = 40, kBackClickRow = 41;
constexpr int kUpTopRow = 10, kUpClickRow = 11;
constexpr int kDownTopRow = 20, kDownClickRow = 21;

class LocusTable {
 public:
  // kStyles[locus] is read without a check, so locus must already lie in 1..6 when the object is
  // built.
  LocusTable(App& app, int locus)
      : app_(app), d_(app.display), con_(app.console), locus_(locus), style_(kStyles[locus]) {}

  void run() {
    int rows = app_.refs.rowCount(locus_);
    pageCount_ = style_.paged ? rows / kRowsPerPage + 1 : 1;
    page_ = 1;
    draw();
    for (;;) {
      app_.input.waitClick();
      int row = app_.input.clickRow();
      // Tested before the paging check, because this is the only way out of the loop and unpaged
      // tables skip everything after it.
      if (row == kBackClickRow) break;
      if (!style_.paged) continue;
      if (row == kUpClickRow && page_ != 1) {
        --page_;
      } else if (row == kDownClickRow && page_ != pageCount_) {
        ++page_;
      } else {
        // Up on page 1, down on the last page and clicks on other rows end here, so nothing is
        // redrawn.
        continue;
      }
      // The old page has to go first, or a shorter page would leave earlier rows showing below its
      // own.
      clearPanel();
      draw();
    }
    // The panel stays open after this table, so its contents, text colours and console markers are
    // all reset before returning.
    clearPanel();
    d_.setTextColour(kBlack);
    d_.setBackColour(kWhite);
    eraseConsoleControls();
    con_.setColours(1, 15);
  }

 private:
  void clearPanel() { d_.box(0, 0, 1270, 550, kWhite, kWhite); }

  void draw() {
    const ReferenceData& refs = app_.refs;
    int rows = refs.rowCount(locus_);
    d_.setFont("arial", 14, kBold | kItalic);
    d_.printAt(10, 1, style_.titlePrefix + numberText(static_cast<float>(rows)) + " alleles");
    if (style_.paged) {
      d_.printAt(400, 1,
                 "Page " + numberText(static_cast<float>(page_)) + " of " +
                     numberText(static_cast<float>(pageCount_)));
    }
    d_.setFont("calibri", 10, kBold);
    d_.printAt(15, 23, "Allele");
    d_.printAt(100, 23, "Subunit(s)");
    d_.printAt(220, 23, "Found/standard");

    d_.setFont("arial", 8, kBold);
    // Rows count from 1: with 60 rows, page 3 runs from 51 to min(60, 75) = 60. An unpaged table
    // draws all its rows at once.
    int first = style_.paged ? kRowsPerPage * (page_ - 1) + 1 : 1;
    int last = style_.paged ? std::min(rows, first + kRowsPerPage - 1) : rows;
    for (int i = first; i <= last; ++i) {
      // Counted from the page's first row, so row 51 on page 3 prints at y 40 again.
      int y = 20 * (i - first + 1) + 20;
      d_.printAt(25, y, refs.allele(locus_, i, 1));
      d_.printAt(100, y, refs.allele(locus_, i, 2));
      d_.printAt(150, y, refs.allele(locus_, i, 4));
      if (style_.showsItem5) d_.printAt(305, y, refs.allele(locus_, i, 5));
      // A result of 0 or less means no reference matched, and the citation is left blank.
      int entry = refs.findReferenceText(refs.allele(locus_, i, 6));
      if (entry > 0) d_.printAt(style_.citationX, y, refs.reference(entry, 2));
    }

    if (style_.paged) {
      filledButton(con_, 1, kUpTopRow, kButtonColumn, 1, 2);
      con_.printAt(13, 162, "up");
      filledButton(con_, 1, kDownTopRow, kButtonColumn, 1, 2);
      con_.printAt(23, 162, "down");
    }
    filledButton(con_, 1, kBackTopRow, kButtonColumn, 1, 2);
    con_.printAt(style_.backLabelRow, style_.backLabelColumn, "back");
  }

  // Markers vanish when drawn again in white; labels are overwritten with blanks.
  void eraseConsoleControls() {
    // Positions and sizes must repeat those in draw(), and each blank string is as long as the
    // label it covers.
    filledButton(con_, 15, kBackTopRow, kButtonColumn, 1, 2);
    con_.printAt(style_.backLabelRow, style_.backLabelColumn, "    ");
    if (style_.paged) {
      filledButton(con_, 15, kUpTopRow, kButtonColumn, 1, 2);
      con_.printAt(13, 162, "  ");
      filledButton(con_, 15, kDownTopRow, kButtonColumn, 1, 2);
      con_.printAt(23, 162, "    ");
    }
  }

  App& app_;
  Display& d_;
  TextConsole& con_;
  int locus_;
  const TableStyle& style_;
  int page_ = 1;
  int pageCount_ = 1;
};

}  // namespace

// This range check is what protects the unchecked style lookup in the constructor; other numbers
// draw nothing and wait for no click.
void showLocusTable(App& app, int locus) {
  if (locus < 1 || locus > kLocusCount) return;
  LocusTable(app, locus).run();
}

}  // namespace ventrask
