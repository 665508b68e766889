// The about pages draw the rows of AboutText into one large panel, three fixed ranges of rows
// to a page. Each row's layout code says where it goes: a heading at a fixed place, an "A"
// (italic) or "B" (bold) line at the position its code carries, any other row on the next
// line. The console right of the panel carries the page counter and four controls, read by
// click row once the click's column reaches them; one control shows the about references.
#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "screens/info/citation_printer.h"
#include "screens/screens.h"

namespace ventrask {
namespace {

constexpr int kPageCount = 3;
struct PageRows {
  int first, last;
};
constexpr PageRows kPageRows[] = {{0, 0}, {1, 44}, {45, 85}, {86, 120}};

constexpr int kButtonColumn = 155;
constexpr int kPreviousTop = 11, kNextTop = 20, kReferencesTop = 30, kMenuTop = 40;
// Each control answers to the four rows from its marker's top row.
constexpr int kClickRows = 4;

bool inRows(int row, int top) {
  return row >= top && row < top + kClickRows;
}

class AboutPages {
 public:
  explicit AboutPages(App& app) : app_(app), d_(app.display), con_(app.console) {}

  void run() {
    int panel = d_.openPanel("", 20, 50, 1160, 570);
    d_.setSlot(2, panel);
    d_.setTarget(panel);
    d_.setTextColour(kBlack);
    d_.setBackColour(kWhite);
    page_ = 1;
    for (;;) {
      drawPage();
      do {
        app_.input.waitClick();
      } while (app_.input.clickColumn() < kButtonColumn);
      int row = app_.input.clickRow();
      if (inRows(row, kPreviousTop)) {
        if (page_ > 1) --page_;
      } else if (inRows(row, kNextTop)) {
        if (page_ < kPageCount) ++page_;
      } else if (inRows(row, kReferencesTop)) {
        showReferences();
      } else if (inRows(row, kMenuTop)) {
        con_.clear();
        d_.closeTarget();
        return;
      }
    }
  }

 private:
  void drawControls() {
    if (page_ > 1) {
      con_.printAt(10, 152, "     back     ");
      filledButton(con_, 1, kPreviousTop, kButtonColumn, 2, 3);
    }
    if (page_ < kPageCount) {
      con_.printAt(19, 152, "     next     ");
      filledButton(con_, 1, kNextTop, kButtonColumn, 2, 3);
    }
    con_.printAt(34, 152, "  references  ");
    filledButton(con_, 1, kReferencesTop, kButtonColumn, 2, 3);
    con_.printAt(44, 149, "      back to");
    con_.printAt(45, 149, "     main menu");
    filledButton(con_, 1, kMenuTop, kButtonColumn, 2, 3);

    openFrame(con_, 1, 4, 150, 1, 13);
    con_.locate(5, 153);
    con_.print("Page");
    con_.printNumber(static_cast<float>(page_));
    con_.print("of");
    con_.printNumber(static_cast<float>(kPageCount));
    con_.endLine();
  }

  void drawPage() {
    d_.setTarget(d_.slot(2));
    con_.clear();
    d_.box(0, 0, 1160, 570, kWhite, kWhite);
    drawControls();

    int counter = 0;
    for (int r = kPageRows[page_].first; r <= kPageRows[page_].last; ++r) {
      const AboutRow& row = app_.about.row(r);
      if (++counter == 1) d_.setPosition(5, 20);
      AboutLayout layout = aboutLayout(row);
      switch (layout.kind) {
        case AboutLayout::Kind::Heading:
          d_.setPosition(540, 42);
          d_.setFont("arial", layout.points, kBold | kItalic);
          break;
        case AboutLayout::Kind::Italic:
          d_.setFont("arial", layout.points, kItalic);
          d_.setPosition(layout.x, layout.y + 20);
          break;
        case AboutLayout::Kind::Bold:
          d_.setFont("arial", layout.points, kBold);
          d_.setPosition(layout.x, layout.y + 20);
          break;
        case AboutLayout::Kind::Running:
          d_.setFont("arial", layout.points, kBold);
          break;
      }
      d_.print(row.text);
      d_.endLine();
    }
  }

  // The full citations of the about references, in a panel left in its initial font and
  // colours, until a key.
  void showReferences() {
    con_.clear();
    int count = app_.refs.aboutReferenceCount();
    int panel = d_.openPanel("", 30, 80, 990, 15 * count + 15);
    d_.setSlot(1, panel);
    d_.setTarget(panel);
    d_.setPosition(0, 0);
    for (int i = 1; i <= count; ++i) printCitation(app_, app_.refs.aboutReference(i));
    con_.setColours(1, 15);
    con_.printAt(65, 120, "press any key to return");
    openFrame(con_, 1, 64, 117, 1, 25);
    app_.input.waitKey();
    d_.closeTarget();
  }

  App& app_;
  Display& d_;
  TextConsole& con_;
  int page_ = 1;
};

}  // namespace

void aboutScreen(App& app) {
  AboutPages(app).run();
}

}  // namespace ventrask
