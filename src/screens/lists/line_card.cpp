// The line card draws everything at once into a fresh, uncaptioned panel: the name and
// origin in the panel's initial colours, the allele codes in blue, the subunit texts and the
// score block in red, the sources in black from y 230. Its only control is a console button
// beside the list's columns; while the card is open that button's label says "back to page".
#include "screens/lists/line_card.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "display/console_controls.h"
#include "domain/line_match.h"
#include "domain/payne_score.h"
#include "screens/info/citation_printer.h"

namespace ventrask {
namespace {

constexpr int kCardX = 150, kCardY = 200, kCardWidth = 1000, kCardHeight = 300;
constexpr int kLabelColumn = 151;
constexpr int kFirstActiveColumn = 130;
constexpr int kMaxSources = 7;
const std::string kLabelBlank(15, ' ');

}  // namespace

void showLineCard(App& app, int listPage) {
  Display& d = app.display;
  TextConsole& con = app.console;
  const LineRecord& rec = app.record;

  d.setTarget(d.openPanel("", kCardX, kCardY, kCardWidth, kCardHeight));

  // Name, origin and captions keep the colours a new panel starts with.
  d.setFont("arial", 20, kBold);
  d.printAt(10, 10, rec.name);
  d.setFont("arial", 14, kBold);
  d.printAt(300, 20, rec.origin);
  d.printAt(50, 55, "HMW-GS");
  d.printAt(500, 55, "LMW-GS");
  d.setFont("arial", 12, kBold | kItalic);
  static constexpr const char* kCaptions[] = {
      "", "GLU-A1:", "GLU-B1:", "GLU-D1:", "GLU-A3:", "GLU-B3:", "GLU-D3:"};
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    int x = locus <= 3 ? 50 : 500;
    d.printAt(x, 75 + 20 * ((locus - 1) % 3), kCaptions[locus]);
  }

  d.setTextColour(kBlue);
  d.setBackColour(kWhite);
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    int x = locus <= 3 ? 170 : 670;
    d.printAt(x, 75 + 20 * ((locus - 1) % 3), rec.alleles[locus]);
  }

  PayneResult score = payneScore(rec, app.refs);
  app.subunits = score.subunits;

  d.setTextColour(kRed);
  for (int locus = 1; locus <= 3; ++locus)
    d.printAt(230, 75 + 20 * (locus - 1), score.subunits[locus]);
  if (hasRyeTranslocation(rec)) d.printAt(710, 195, "1B/1R");
  if (isDurum(rec)) d.printAt(690, 8, "T.Durum");

  d.setFont("arial", 12, kBold);
  d.printAt(35, 155, "Payne-score");
  d.printAt(255, 155, "Protein Scoring System (PSS)");
  d.printAt(55, 175, "PS =");
  d.setPosition(300, 175);
  if (rec.rmax() > 0) {
    d.print("RMAX      = ");
    d.printNumber(rec.rmax());
  } else {
    d.setFont("arial", 10, kBold);
    d.print("insufficient data");
  }
  // EXT is printed in whichever of the two fonts the RMAX line left.
  if (rec.ext() > 0) {
    d.setPosition(300, 205);
    d.print("EXT          = ");
    d.printNumber(rec.ext());
  }
  d.setFont("arial", 8, kBold);
  if (rec.rmax() > 0) {
    d.printAt(345, 185, "PSS");
    d.printAt(333, 210, "PSS");
  }
  d.setFont("arial", 10, kBold);
  d.setPosition(90, 175);
  if (score.valid()) {
    d.printNumber(score.score);
  } else {
    d.print("insufficient data");
  }

  d.setTextColour(kBlack);
  d.setFont("arial", 8, kBold);
  d.setPosition(0, 230);
  // A record holds seven source slots; a larger or negative count names no further slot.
  int sources = std::clamp<int>(rec.sourceCount(), 0, kMaxSources);
  for (int i = 1; i <= sources; ++i) printCitation(app, rec.sourceRef(i));

  filledButton(con, 9, 35, 157, 3, 4);
  con.printAt(30, kLabelColumn, "      back to");
  con.printAt(31, kLabelColumn, "      page");
  con.printNumber(static_cast<float>(listPage));
  con.printAt(33, kLabelColumn, kLabelBlank);
  con.printAt(34, kLabelColumn, kLabelBlank);

  do {
    app.input.waitClick();
  } while (app.input.clickColumn() < kFirstActiveColumn);

  con.printAt(33, kLabelColumn, "       back to");
  con.printAt(34, kLabelColumn, "      main menu");
  con.printAt(30, kLabelColumn, kLabelBlank);
  con.printAt(31, kLabelColumn, kLabelBlank);
  d.closeTarget();
}

}  // namespace ventrask
