// The allele selection: a title strip, the selection panel with the six catalogues' codes as a
// reference, and console bullets beside the locus labels. A click is read by its row alone:
// a locus row starts the entry of one allele name for that locus (typed keys up to Enter),
// the start rows run the search and its result list, and everything below leaves. The names
// are kept across visits and emptied once a result list has been left.
#include <string>
#include <string_view>

#include "app/app.h"
#include "data/locus.h"
#include "display/code_pages.h"
#include "display/console_controls.h"
#include "screens/screens.h"
#include "screens/search/allele_search.h"

namespace ventrask {

namespace {

constexpr int kBlueInk = 1, kWhiteInk = 15;
constexpr int kPanelWidth = 770, kPanelHeight = 650;
constexpr int kSelectionSlot = 1;

struct LocusLayout {
  int clickRow;  // the inner row of its bullet
  int labelY;    // its label in the panel
  int columnX;   // its reference column
  std::string_view label;
  std::string_view consoleLabel;
};
constexpr LocusLayout kLoci[kLocusCount + 1] = {
    {},
    {13, 65, 10, "GLU-A1", "GLU-A1: "},
    {17, 115, 80, "GLU-B1", "GLU-B1: "},
    {21, 165, 230, "GLU-D1", "GLU-D1: "},
    {30, 265, 300, "GLU-A3", "GLU-A3: "},
    {34, 315, 370, "GLU-B3", "GLU-B3: "},
    {38, 365, 450, "GLU-D3", "GLU-D3: "},
};

constexpr int kLocusBulletLeft = 135;
constexpr int kActionBulletLeft = 134;
constexpr int kStartTop = 43, kBackTop = 49;
constexpr int kStartFirstRow = 44, kStartLastRow = 45;

// Glu-B1's codes stand in three sub-columns: rows 1-29, 30-58 and 59 to the last.
constexpr int kSubColumnRows = 29;
constexpr int kGluB1SubColumnX[3] = {80, 115, 160};

int locusOfRow(int row) {
  for (int k = 1; k <= kLocusCount; ++k) {
    if (kLoci[k].clickRow == row) return k;
  }
  return 0;
}

bool isMouseEvent(const std::string& key) {
  return key.size() == 4 && static_cast<unsigned char>(key[0]) == 255 &&
         static_cast<unsigned char>(key[1]) == 255;
}

class AlleleSearchScreen {
 public:
  explicit AlleleSearchScreen(App& app) : app_(app), display_(app.display), console_(app.console) {}
  void run();

 private:
  void drawSelectionScreen();
  void drawReferenceColumn(int locus);
  void enterAllele(int locus);

  App& app_;
  Display& display_;
  TextConsole& console_;
  int titleStrip_ = 0;  // 0 once closed
};

void AlleleSearchScreen::run() {
  console_.clear();
  titleStrip_ = display_.openPanel("", 70, 50, 1200, 40);
  display_.setTarget(titleStrip_);
  display_.box(0, 0, 1200, 50, kWhite, kWhite);
  display_.setPosition(225, 2);
  display_.setTextColour(kBlack);
  display_.setBackColour(kWhite);
  display_.setFont("arial", 26, kBold);
  display_.print("Searching to find accessions with certain alleles");

  const int selectionPanel = display_.openPanel("", 300, 100, kPanelWidth, kPanelHeight);
  display_.setTarget(selectionPanel);
  display_.box(0, 0, kPanelWidth, kPanelHeight, kWhite, kWhite);
  display_.setSlot(kSelectionSlot, selectionPanel);
  drawSelectionScreen();

  for (;;) {
    app_.input.waitClick();
    // The title goes with the first click and comes back only on the next visit.
    if (titleStrip_ != 0) {
      display_.setTarget(titleStrip_);
      display_.closeTarget();
      titleStrip_ = 0;
    }
    display_.setTarget(display_.slot(kSelectionSlot));
    console_.clear();

    const int row = app_.input.clickRow();
    if (row > kStartLastRow) {
      display_.box(0, 0, kPanelWidth, kPanelHeight, kWhite, kWhite);
      display_.closeTarget();
      return;
    }
    if (row >= kStartFirstRow) {
      showAlleleSearchResults(app_);
      for (int k = 1; k <= kLocusCount; ++k) app_.selection[k].clear();
      display_.setTarget(display_.slot(kSelectionSlot));
      drawSelectionScreen();
      continue;
    }
    // A row that belongs to no locus stores nothing; the screen is drawn again.
    const int locus = locusOfRow(row);
    if (locus != 0) enterAllele(locus);
    drawSelectionScreen();
  }
}

void AlleleSearchScreen::drawSelectionScreen() {
  display_.box(0, 0, kPanelWidth, kPanelHeight, kWhite, kWhite);
  display_.setFont("arial", 12, kBold | kItalic);
  display_.setTextColour(kBlack);
  display_.setBackColour(kWhite);

  openFrame(console_, kBlueInk, 10, 2, 1, 25);
  openFrame(console_, kBlueInk, 14, 2, 7, 25);
  console_.setColours(kBlueInk, kWhiteInk);
  console_.locate(11, 5);
  console_.print("Select from the bullets");
  console_.locate(15, 4);
  console_.print(" Selected:");
  for (int k = 1; k <= kLocusCount; ++k) {
    console_.locate(15 + k, 15);
    console_.print(kLoci[k].consoleLabel);
    console_.printWindows1252(app_.selection[k]);
  }

  for (int k = 1; k <= kLocusCount; ++k) {
    display_.setPosition(700, kLoci[k].labelY);
    display_.print(kLoci[k].label);
  }

  display_.setFont("arial", 24, kBold);
  display_.setPosition(570, 15);
  display_.print("HMW-GS");
  display_.setPosition(570, 215);
  display_.print("LMW-GS");
  display_.setPosition(515, 435);
  display_.print("Start searching");
  display_.setPosition(450, 500);
  display_.print("Back to main menu");

  for (int k = 1; k <= kLocusCount; ++k) {
    filledButton(console_, kBlueInk, kLoci[k].clickRow - 1, kLocusBulletLeft, 1, 2);
  }
  filledButton(console_, kBlueInk, kStartTop, kActionBulletLeft, 2, 3);
  filledButton(console_, kBlueInk, kBackTop, kActionBulletLeft, 2, 3);

  display_.setFont("arial", 8, kBold | kUnderline);
  display_.setPosition(5, 15);
  display_.print(
      "Glu1A                       Glu1B                            Glu1D              Glu3A"
      "             Glu3B               Glu3D");

  display_.setFont("arial", 10, kBold);
  for (int k = 1; k <= kLocusCount; ++k) drawReferenceColumn(k);
}

void AlleleSearchScreen::drawReferenceColumn(int locus) {
  const int rows = app_.refs.rowCount(locus);
  for (int i = 1; i <= rows; ++i) {
    int x = kLoci[locus].columnX;
    int shown = i;  // the row's place in its (sub-)column
    if (locus == kGluB1) {
      const int block = i <= 2 * kSubColumnRows ? (i - 1) / kSubColumnRows : 2;
      x = kGluB1SubColumnX[block];
      shown = i - kSubColumnRows * block;
    }
    display_.setPosition(x, 20 * shown + 10);
    display_.print(app_.refs.allele(locus, i, 1));
  }
}

void AlleleSearchScreen::enterAllele(int locus) {
  const int m = kLoci[locus].clickRow;

  display_.setFont("arial", 10, kBold);
  for (int k = 1; k <= kLocusCount; ++k) {
    display_.setTextColour(k == locus ? kRed : kBlack);
    drawReferenceColumn(k);
  }

  console_.clear();
  filledButton(console_, kBlueInk, m - 1, kLocusBulletLeft, 1, 2);

  // The lower three loci stand 20 pixels higher than the formula for the upper three gives.
  const int lift = m > 29 ? 20 : 0;
  const int boxTop = 13 * (m - 1) - 95 - lift;
  display_.box(595, boxTop, 695, boxTop + 30, kRed, kWhite);
  const int textY = 13 * (m - 1) - 90 - lift;

  std::string typed;
  openFrame(console_, kBlueInk, 2, 3, 1, 52);
  console_.locate(3, 5);
  console_.print(" Type the name of the allele then click on enter ");

  // The typed text keeps the colour the column redraw left: red for Glu-D3, else black.
  for (;;) {
    const std::string key = app_.input.waitKeystroke();
    // A click is no part of a name; any key, editing keys included, is.
    if (isMouseEvent(key)) continue;
    if (key[0] == kEnter) break;
    typed += typedTextToCp1252(key);  // the panel and the catalogue are Windows-1252
    display_.setFont("calibri", 14, kBold);
    display_.setPosition(650, textY);
    display_.print(typed);
  }
  app_.selection[locus] = typed;

  console_.clear();
}

}  // namespace

void alleleSearchScreen(App& app) {
  AlleleSearchScreen(app).run();
}

}  // namespace ventrask
