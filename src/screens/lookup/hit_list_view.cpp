// The hit list shows 36 hits to a page on the console, each in a grey frame, with paging
// buttons when there is more than one page. Every page is one pass over the file that stops
// after the page's last entry; a selection fetches its record and opens the record view.
#include "screens/lookup/hit_list_view.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "display/number_text.h"
#include "screens/lookup/hit_list_layout.h"
#include "app/pass_progress.h"
#include "screens/lookup/record_view.h"

namespace ventrask {
namespace {

constexpr int kEntryFrameColour = 8;

void drawEntry(App& app, int b, const LineRecord& record) {
  TextConsole& con = app.console;
  const EntryPlace place = entryPlace(b);
  openFrame(con, kEntryFrameColour, place.frameTop, place.frameLeft, 1, kEntryWidth);
  const std::string text = std::string(record.name) + "  " + std::string(record.origin);
  con.setColours(1, 15);
  con.locate(place.textRow, place.textColumn);
  // Names are Windows-1252: the console shows each letter it has, '?' for the others.
  con.print(std::string(centringBlanks(text.size()), ' '));
  con.printWindows1252(text);
}

void drawPagingControls(App& app, int page, int pages) {
  TextConsole& con = app.console;
  filledButton(con, kMarkerColour, 10, 152, 2, 3);
  filledButton(con, kMarkerColour, 14, 152, 2, 3);
  openFrame(con, kMarkerColour, 7, 146, 1, 14);
  con.setColours(1, 15);
  con.locate(11, 145);
  con.print("previous");
  con.locate(15, 145);
  con.print("  next  ");
  con.locate(8, 149);
  con.print("page");
  con.printNumber(static_cast<float>(page));
  con.print("of");
  con.printNumber(static_cast<float>(pages));
}

void showPage(App& app, LookupSession& session, int page, int pages) {
  app.console.clear();
  const int count = app.hits.count();
  const int first = kHitsPerPage * (page - 1) + 1;
  const int entries = std::min(kHitsPerPage, count - first + 1);
  int b = 1;
  PassProgress progress(app.input);
  app.db.open();
  for (int position = 1; position <= kRecordCount && b <= entries; ++position) {
    app.db.next(app.record);
    if (position == app.hits.at(first + b - 1)) {
      drawEntry(app, b, app.record);
      session.lastDrawnGroup = entryPlace(b).group;
      ++b;
    }
    progress.at(position);
  }
  app.db.close();
  if (pages > 1) drawPagingControls(app, page, pages);
}

LookupStep tooManyHitsScreen(App& app) {
  Display& d = app.display;
  d.setTextColour(kRed);
  d.setBackColour(kWhite);
  d.setFont("calibri", 14, kBold);
  d.setPosition(150, 55);
  d.print("Too many hits. Add longer code, please");

  openFrame(app.console, kMarkerColour, 64, 117, 1, 25);
  app.console.locate(65, 120);
  app.console.print("press any key to return");
  app.input.waitKey();

  closeRecordPanel(app);
  app.console.clear();
  return LookupStep::SearchScreen;
}

LookupStep selectEntry(App& app, LookupSession& session, int element) {
  targetSearchPanel(app);
  drawNameField(app);
  app.console.clear();
  app.db.fetch(app.hits.at(element), app.record);
  drawNameText(app, app.record.name, kRed);
  filledButton(app.console, kMarkerColour, 11, kButtonColumn, 2, 3);
  return recordView(app, session, LineRecordCopy(app.record));
}

}  // namespace

void drawHitCaptions(App& app, Rgb colour) {
  Display& d = app.display;
  d.setTextColour(colour);
  d.setBackColour(kWhite);
  d.setFont("calibri", 12, kBold | kUnderline);
  d.setPosition(850, 25);
  d.print(numberText(static_cast<float>(app.hits.count())) + " lines found");
  d.setFont("arial", 14, kBold);
  d.setPosition(870, 60);
  d.print(" Select");
}

LookupStep hitListScreen(App& app, LookupSession& session) {
  targetSearchPanel(app);
  clearSearchPanel(app);
  const int count = app.hits.count();
  if (count > kMostHits) return tooManyHitsScreen(app);
  const int pages = hitPageCount(count);
  drawHitCaptions(app, kRed);

  int page = 1;
  for (;;) {
    showPage(app, session, page, pages);
    for (;;) {
      app.input.waitClick();
      const int row = app.input.clickRow();
      if (pages > 1 && row >= 10 && row <= 13 && page > 1) {
        --page;
        break;
      }
      if (pages > 1 && row >= 15 && row <= 17 && page < pages) {
        ++page;
        break;
      }
      const int group = columnGroup(app.input.clickColumn(), session.lastDrawnGroup);
      const int element = selectedElement(page, row, group, count);
      // A click on no drawn entry selects nothing: the list waits for the next click.
      if (element != 0) return selectEntry(app, session, element);
    }
  }
}

}  // namespace ventrask
