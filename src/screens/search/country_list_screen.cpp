// The country list: the built-in country names in six framed columns of fifteen on the
// console, under a title strip. A click on a name counts the lines of that exact origin in one
// pass, puts the name and the count on the title strip and shows those lines in the paged
// list; leaving the list draws the country list again. A click right of the list returns to
// the main menu.
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/hit_pass.h"
#include "data/line_database.h"
#include "display/console_controls.h"
#include "domain/line_match.h"
#include "screens/screens.h"
#include "screens/search/line_list_view.h"

namespace ventrask {

namespace {

constexpr int kBlueInk = 1, kBlackInk = 0, kGreyInk = 8, kWhiteInk = 15;
constexpr int kTitleSlot = 4;
constexpr int kStripWidth = 1300, kStripHeight = 45;

constexpr int kNamesPerColumn = 15;
constexpr int kListColumns = 6;
constexpr int kColumnStep = 24;
constexpr int kFirstFrameTop = 14, kBandRows = 3;
constexpr int kFrameColumns = 20;
constexpr int kLeaveColumn = 150;  // clicks right of it leave

// The country under a clicked cell, 0 when the cell is on no name's frame: a column range runs
// from a frame's left border to its last inner column, a band over the frame's three rows.
int countryAt(int column, int row, int countryCount) {
  const int firstRow = kFirstFrameTop;
  const int lastRow = kFirstFrameTop + kBandRows * kNamesPerColumn - 1;
  if (row < firstRow || row > lastRow || column < 4) return 0;
  const int band = (row - firstRow) / kBandRows + 1;
  const int k = (column - 4) / kColumnStep + 1;
  if (k > kListColumns || (column - 4) % kColumnStep > kFrameColumns) return 0;
  const int index = kNamesPerColumn * (k - 1) + band;
  return index <= countryCount ? index : 0;
}

class CountryListScreen {
 public:
  explicit CountryListScreen(App& app) : app_(app), display_(app.display), console_(app.console) {}
  void run();

 private:
  void drawList();
  void countLines(const std::string& country);
  void showCountry(const std::string& country);

  App& app_;
  Display& display_;
  TextConsole& console_;
};

void CountryListScreen::run() {
  console_.clear();
  const int strip = display_.openPanel("", 10, 50, kStripWidth, kStripHeight);
  display_.setSlot(kTitleSlot, strip);
  display_.setTarget(strip);
  display_.box(0, 0, kStripWidth, kStripHeight, kWhite, kWhite);
  drawList();

  for (;;) {
    app_.input.waitClick();
    const int column = app_.input.clickColumn();
    if (column > kLeaveColumn) {
      console_.clear();
      display_.setTarget(display_.slot(kTitleSlot));
      display_.closeTarget();
      return;
    }
    // A click beside every name is ignored: the list stays as it is.
    const int index = countryAt(column, app_.input.clickRow(), app_.refs.countryCount());
    if (index == 0) continue;
    showCountry(app_.refs.country(index));
    drawList();
  }
}

void CountryListScreen::drawList() {
  display_.setTarget(display_.slot(kTitleSlot));
  display_.box(0, 0, kStripWidth, kStripHeight, kWhite, kWhite);

  console_.setColours(kBlueInk, kWhiteInk);
  console_.locate(33, 151);
  console_.print("      back to");
  console_.locate(34, 151);
  console_.print("     main menu");
  filledButton(console_, kBlueInk, 29, 157, 2, 3);

  display_.setTextColour(kBlack);
  display_.setBackColour(kWhite);
  display_.setFont("arial", 18, kBold);
  display_.setPosition(420, 10);
  display_.print("List of lines based on their origin");

  const int count = app_.refs.countryCount();
  for (int i = 1; i <= count && i <= kNamesPerColumn * kListColumns; ++i) {
    const int c = (i - 1) / kNamesPerColumn;
    const int j = i - kNamesPerColumn * c;
    openFrame(console_, kGreyInk, kFirstFrameTop + kBandRows * (j - 1), kColumnStep * c + 3, 1,
              kFrameColumns);
    console_.setColours(kBlackInk, kWhiteInk);
    console_.locate(kFirstFrameTop + 1 + kBandRows * (j - 1), kColumnStep * c + 5);
    console_.printWindows1252(app_.refs.country(i));
  }
}

void CountryListScreen::countLines(const std::string& country) {
  collectHits(
      app_, [&country](const LineRecord& r) { return originMatches(r, country); },
      PassReport::None);
}

void CountryListScreen::showCountry(const std::string& country) {
  countLines(country);

  display_.setFont("arial", 14, kBold | kItalic);
  display_.setTextColour(kBlack);
  display_.setBackColour(kWhite);
  display_.setPosition(10, 1);
  display_.print(std::string(42, ' '));
  display_.setPosition(10, 1);
  display_.print(country);
  display_.setPosition(1193, 3);
  display_.print(std::to_string(app_.hits.count()) + "  lines");

  LineListView view(app_, kCountryListSettings);
  // A click beside the bullets of a longer list keeps its page on screen until a bullet is hit.
  LineListOutcome outcome = view.show();
  while (outcome == LineListOutcome::Other) outcome = view.resume();
}

}  // namespace

void countryListScreen(App& app) {
  CountryListScreen(app).run();
}

}  // namespace ventrask
