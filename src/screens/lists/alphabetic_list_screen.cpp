// The alphabetic list pages through kincs.csv in file order, 75 lines to a page in five
// columns of 15. Each page view is one pass from the first record: skip the earlier pages,
// draw the page, close. The captioned panel across the top carries the button labels and the
// page counter; the buttons and entries are console cells. A click on an entry fetches that
// record and shows its line card over the list, which stays on the console underneath.
#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "display/number_text.h"
#include "screens/lists/line_card.h"
#include "screens/screens.h"

namespace ventrask {
namespace {

constexpr int kPageSize = 75;
constexpr int kColumnLength = 15;
constexpr int kFirstPage = 2;
constexpr int kLabelLength = 25;
constexpr int kEntryTopRow = 14;
constexpr int kEntryRowStep = 3;
constexpr int kEntryColumnStep = 30;
constexpr int kPagingBandLastRow = 13;
constexpr int kLeaveColumnFrom = 141;
constexpr int kLastEntryRow = kEntryTopRow + kEntryRowStep * kColumnLength - 1;  // 58
constexpr int kProgressEvery = 1000;

// A paging button: where it is drawn and which click columns it answers to. The click
// ranges are not all the drawn blocks: they stand where the panel's labels fall.
struct PagingButton {
  int leftColumn;
  int firstClickColumn, lastClickColumn;
  enum Effect { Back, Jump, Next } effect;
  int page;  // for Jump
};

constexpr PagingButton kButtons[] = {
    {2, 1, 6, PagingButton::Back, 0},
    {16, 18, 20, PagingButton::Jump, 1},
    {47, 48, 50, PagingButton::Jump, 25},
    {62, 63, 65, PagingButton::Jump, 50},
    {92, 94, 96, PagingButton::Jump, 75},
    {105, 107, 109, PagingButton::Jump, 100},
    {135, 137, 139, PagingButton::Jump, kAlphabeticPageCount},
    {147, 149, 151, PagingButton::Next, 0},
};

std::string entryLabel(const LineRecord& r) {
  std::string label = std::string(r.name) + " (" + std::string(r.origin) + ")";
  if (label.size() > kLabelLength) label = label.substr(0, kLabelLength - 3) + "...";
  return label;
}

class AlphabeticList {
 public:
  explicit AlphabeticList(App& app) : app_(app), d_(app.display), con_(app.console) {}

  void run() {
    open();
    for (;;) {
      app_.input.waitClick();
      int row = app_.input.clickRow();
      int column = app_.input.clickColumn();
      if (row > kPagingBandLastRow && column >= kLeaveColumnFrom) {
        con_.clear();
        d_.setTarget(d_.slot(1));
        d_.closeTarget();
        return;
      }
      if (row <= kPagingBandLastRow) {
        page_ = pageAfterClick(column);
        con_.clear();
        showPage();
      } else if (row <= kLastEntryRow) {
        select(row, column);
      }
      // Clicks below the last entry row name no entry of the clicked column: ignored.
    }
  }

 private:
  void open() {
    con_.clear();
    int panel = d_.openPanel("Alphabetic list", 10, 20, 1300, 45);
    d_.setTarget(panel);
    d_.setSlot(1, panel);
    d_.box(0, 0, 1300, 45, kWhite, kWhite);
    d_.setFont("arial", 12, kBold);
    d_.setTextColour(kBlack);
    d_.setBackColour(kWhite);
    d_.printAt(2, 25, " BACK              Page 1");
    d_.printAt(352, 25, "Page 25               Page 50");
    d_.printAt(704, 25, "  Page 75         Page 100");
    d_.printAt(1055, 25, "Page" + numberText(kAlphabeticPageCount) + "         NEXT");
    page_ = kFirstPage;
    showPage();
  }

  int pageAfterClick(int column) const {
    for (const PagingButton& b : kButtons) {
      if (column < b.firstClickColumn || column > b.lastClickColumn) continue;
      switch (b.effect) {
        case PagingButton::Back:
          return page_ > 1 ? page_ - 1 : page_;
        case PagingButton::Next:
          return page_ < kAlphabeticPageCount ? page_ + 1 : page_;
        case PagingButton::Jump:
          return b.page;
      }
    }
    return page_;
  }

  // One pass: skip the earlier pages, draw this one, close.
  void showPage() {
    app_.db.open();
    int skip = kPageSize * (page_ - 1);
    for (int i = 1; i <= skip; ++i) {
      app_.db.next(app_.record);
      if (i % kProgressEvery == 0) app_.input.progress();
    }
    drawPage();
    app_.db.close();
  }

  void drawPage() {
    // The blanks go out in whatever font is current: the labels' font the first time, the
    // counter's own font afterwards.
    d_.setPosition(545, 0);
    d_.print(std::string(41, ' '));
    d_.setFont("arial", 16, kBold);
    d_.setPosition(549, 0);
    std::string number = numberText(static_cast<float>(page_));
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    d_.print("Page" + number + " of" + numberText(kAlphabeticPageCount));

    for (const PagingButton& b : kButtons) filledButton(con_, 9, 10, b.leftColumn, 2, 3);
    filledButton(con_, 9, 35, 157, 3, 4);
    con_.locate(33, 151);
    con_.print("      back to");
    con_.locate(34, 151);
    con_.print("     main menu");

    for (int k = 1; k <= kPageSize; ++k) {
      app_.db.next(app_.record);
      int c = (k - 1) / kColumnLength;
      int r = k - kColumnLength * c;
      int top = kEntryTopRow + kEntryRowStep * (r - 1);
      openFrame(con_, 8, top, kEntryColumnStep * c + 3, 1, 26);
      con_.setColours(0, 15);
      con_.locate(top + 1, kEntryColumnStep * c + 5);
      con_.print(entryLabel(app_.record));
    }
  }

  void select(int row, int column) {
    int band = (row - kEntryTopRow) / kEntryRowStep + 1;
    int c = column / kEntryColumnStep + 1;
    int n = kPageSize * (page_ - 1) + kColumnLength * (c - 1) + band;
    app_.db.fetch(n, app_.record);
    showLineCard(app_, page_);
    d_.setTarget(d_.slot(1));
  }

  App& app_;
  Display& d_;
  TextConsole& con_;
  int page_ = kFirstPage;
};

}  // namespace

void alphabeticListScreen(App& app) {
  AlphabeticList(app).run();
}

}  // namespace ventrask
