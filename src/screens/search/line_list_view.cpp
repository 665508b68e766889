/*
 * Shows the hits in app.hits as pages of names and alleles in a panel, with the page bullets on
 * the console beside it. show() opens the panel and draws the first page, then the click loop
 * turns pages until a click leads out. A Back outcome has closed the panel; Other leaves it open,
 * so that resume() can go on waiting on the same page. Each page is built by a new pass over the
 * database that overwrites app.record and reads app.hits again, so the hits must stay unchanged
 * while the list is open.
 */
#include "screens/search/line_list_view.h"

#include <chrono>

#include "app/app.h"
#include "data/line_database.h"
#include "data/locus.h"
#include "display/console_controls.h"

namespace ventrask {

namespace {

constexpr int kPanelX = 10, kPanelY = 100, kPanelWidth = 1160;
constexpr int kBlueInk = 1, kWhiteInk = 15;

// The wait notice, right of the panel.
constexpr int kNoticeTop = 7, kNoticeLeft = 147, kNoticeRows = 2, kNoticeColumns = 18;
constexpr int kNoticeColumn = 149;
constexpr std::string_view kNoticeLine1 = "   Wait for the";
constexpr std::string_view kNoticeLine2 = " bullet(s), please";

// Bullets: top rows of next, back and back-to-list, and the rows that answer a click (they
// differ from the drawn rows).
constexpr int kBulletLeft = 157, kBulletRows = 2, kBulletColumns = 3;
constexpr int kNextTop = 20, kBackTop = 11, kListTop = 29;
constexpr int kClickColumn = 156;
constexpr int kNextFirst = 21, kNextLast = 24;
constexpr int kBackFirst = 12, kBackLast = 14;
constexpr int kListFirst = 30, kListLast = 32;
constexpr int kLabelColumn = 154;

constexpr int kColumnWidth = 400;
// The counter is offered to the window every 64 records, but only once the pass has taken
// longer than a frame: a page built within that time shows whole at once, with no frame spent
// on the way.
constexpr int kProgressEvery = 64;
constexpr auto kQuietPass = std::chrono::milliseconds(16);

// Printing the same text in the same cells serves twice: blue ink shows the notice, white ink on
// white wipes it.
void drawNotice(TextConsole& console, int colour) {
  console.setColours(colour, kWhiteInk);
  console.locate(kNoticeTop + 1, kNoticeColumn);
  console.print(kNoticeLine1);
  console.locate(kNoticeTop + 2, kNoticeColumn);
  console.print(kNoticeLine2);
}

bool inRows(int row, int first, int last) {
  return row >= first && row <= last;
}

}  // namespace

// Cuts or pads a name to 16 to 25 characters. A 30-character name becomes its first 20, three dots
// and 2 blanks; a 5-character name gets 16 blanks and ends at 21; an empty one gives 16 blanks.
std::string lineNameLabel(std::string_view name) {
  std::string label(name.size() > 20 ? name.substr(0, 20) : name);
  if (name.size() > 20) label += "...";
  label.append(16, ' ');
  if (label.size() > 25) label.resize(25);
  return label;
}

LineListOutcome LineListView::show() {
  page_ = 1;
  pageCount_ = lineListPageCount(app_.hits.count());
  Display& display = app_.display;
  panel_ = display.openPanel("", kPanelX, kPanelY, kPanelWidth, settings_.panelHeight);
  display.setTarget(panel_);
  // Slot 0 in the settings means that the panel is not entered in any slot.
  if (settings_.slot != 0) display.setSlot(settings_.slot, panel_);
  drawPage();
  return handleClicks();
}

LineListOutcome LineListView::resume() {
  // With the panel already closed there is nothing to click, and answering Back also ends a
  // caller's loop that repeats on Other.
  if (panel_ == 0) return LineListOutcome::Back;
  return handleClicks();
}

// May be called again after a Back outcome: the zeroed panel_ makes the second call return before
// it clears the console or closes another target.
void LineListView::close() {
  if (panel_ == 0) return;
  app_.console.clear();
  app_.display.setTarget(panel_);
  app_.display.closeTarget();
  panel_ = 0;
}

void LineListView::drawPage() {
  Display& display = app_.display;
  TextConsole& console = app_.console;
  display.setTarget(panel_);
  display.box(0, 0, kPanelWidth, settings_.panelHeight, kWhite, kWhite);
  console.clear();

  console.setColours(kBlueInk, kWhiteInk);
  if (settings_.countLine) {
    console.locate(1, 152);
    console.printNumber(static_cast<float>(app_.hits.count()));
    console.print(" lines");
  }
  console.locate(2, 150);
  console.print("Page ");
  console.printNumber(static_cast<float>(page_));
  console.print(" of ");
  console.printNumber(static_cast<float>(pageCount_));

  openFrame(console, kBlueInk, kNoticeTop, kNoticeLeft, kNoticeRows, kNoticeColumns);
  drawNotice(console, kBlueInk);

  display.setTextColour(kBlack);
  display.setBackColour(kWhite);
  display.setFont("calibri", 10, kBold);
  for (int c = 0; c < 3; ++c) {
    display.setPosition(kColumnWidth * c + 30, 1);
    display.print("Line");
  }
  display.setFont("calibri", 8, kBold | kItalic);
  for (int c = 0; c < 3; ++c) {
    display.setPosition(kColumnWidth * c + 165, 1);
    display.print("GluA1   GluB1  GluD1     GluA3   GluB3   GluD3");
  }

  drawLines();

  drawNotice(console, kWhiteInk);
  openFrame(console, kWhiteInk, kNoticeTop, kNoticeLeft, kNoticeRows, kNoticeColumns);

  // The wiped notice left white ink set; without this the labels would print unseen.
  console.setColours(kBlueInk, kWhiteInk);
  console.locate(33, kLabelColumn);
  console.print("   back to    ");
  console.locate(34, kLabelColumn);
  console.print(settings_.backLabel);
  if (pageCount_ > 1) {
    console.locate(19, kLabelColumn);
    console.print("     next     ");
    console.locate(10, kLabelColumn);
    console.print("     back     ");
  }
  filledButton(console, kBlueInk, kListTop, kBulletLeft, kBulletRows, kBulletColumns);
  // Next and back stand on every page of a longer list, also where they do nothing.
  if (pageCount_ > 1) {
    filledButton(console, kBlueInk, kNextTop, kBulletLeft, kBulletRows, kBulletColumns);
    filledButton(console, kBlueInk, kBackTop, kBulletLeft, kBulletRows, kBulletColumns);
  }
}

// Fills the page in one forward pass, waiting for one record number at a time. The hits must
// therefore ascend without repeats: a number already passed would never match, and the rest of the
// page would stay blank.
void LineListView::drawLines() {
  const int n = app_.hits.count();
  int e = kLinesPerPage * (page_ - 1) + 1;
  if (e > n) return;  // the empty page: nothing is read

  Display& display = app_.display;
  TextConsole& console = app_.console;
  LineRecord& record = app_.record;
  LineDatabase& db = app_.db;
  int j = 0;
  int wanted = app_.hits.at(e);
  const auto started = std::chrono::steady_clock::now();
  db.open();
  for (int r = 1; r <= kRecordCount; ++r) {
    console.locate(settings_.progressRow, 1);
    console.printNumber(static_cast<float>(r));
    if (r % kProgressEvery == 0 && std::chrono::steady_clock::now() - started >= kQuietPass)
      app_.input.progress();
    // Reads every record, wanted or not, so that r stays the number of the record just read.
    db.next(record);
    if (r != wanted) continue;

    ++j;
    const LinePlace place = linePlace(j);
    const int x = kColumnWidth * place.column;
    display.setFont("arial", 10, kBold);
    display.setPosition(x + 25, place.y);
    display.print(lineNameLabel(record.name));
    display.setFont("arial", 8, kBold);
    for (int k = 1; k <= kLocusCount; ++k) {
      // Locus 1 lands at x + 175 and locus 6 at x + 325; in the third column that is 1125, still
      // inside the 1160-pixel panel.
      display.setPosition(x + 145 + 30 * k, place.y);
      display.print(record.alleles[k]);
    }
    ++e;
    // Tested before the next hit is fetched, so no entry past the last is asked for, and the pass
    // stops at the page's last line.
    if (j == kLinesPerPage || e > n) break;
    wanted = app_.hits.at(e);
  }
  db.close();
}

LineListOutcome LineListView::handleClicks() {
  Input& input = app_.input;
  for (;;) {
    input.waitClick();
    // A single page has nothing to turn, so a click anywhere leaves the list.
    if (pageCount_ == 1) {
      close();
      return LineListOutcome::Back;
    }
    const int column = input.clickColumn();
    const int row = input.clickRow();
    // The page limit is part of the test: a click on next on the last page, or on back on the
    // first, matches no branch and ends as Other.
    if (column >= kClickColumn && inRows(row, kNextFirst, kNextLast) && page_ < pageCount_) {
      ++page_;
      drawPage();
    } else if (column >= kClickColumn && inRows(row, kBackFirst, kBackLast) && page_ > 1) {
      --page_;
      drawPage();
    } else if (column >= kClickColumn && inRows(row, kListFirst, kListLast)) {
      close();
      return LineListOutcome::Back;
    } else {
      return LineListOutcome::Other;
    }
  }
}

}  // namespace ventrask
