// The country list: the framed names, the click ranges, the count of exact origin matches on
// the title strip, the lines of a country and the ways back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "data/line_database.h"
#include "scenario/harness.h"

namespace ventrask::test {
namespace {

constexpr std::string_view kOpenCountries = "key Space\nclick 50 32\n";

// Origin goes into the row untouched, so case and trailing blanks survive for the matching tests.
// Nothing is quoted, so a comma in either argument would shift every field after it.
std::string record(std::string_view name, std::string_view origin) {
  return std::string(name) + "," + std::string(origin) + ",a,b,d,c,b,a,0,0,0,0,0,0,0,0,0,0\r\n";
}

// The pointer leads into d.panels, so the Dump has to outlive it; the tests keep the result in a
// named variable for that reason.
const DumpPanel* titleStrip(const Dump& d) {
  return d.panelAt(10, 50);
}
const DumpPanel* linesPanel(const Dump& d) {
  return d.panelAt(10, 100);
}

// kOpenCountries ends with a newline, so the first of the given clicks starts on a line of its
// own.
ScenarioResult run(const TempDir& dir, std::string_view clicks) {
  return runScenario(dir.path(), std::string(kOpenCountries) + std::string(clicks));
}

TEST(CountryList, DrawsTheEightyFramedNamesAndTheTitle) {
  TempDir dir;
  ScenarioResult result = run(dir, "dump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const Dump& d = result.dumps[0];

  // First name: frame on rows 14-16, columns 4-25, the name from row 15, column 5.
  EXPECT_EQ(d.cell(14, 4), U'╔');
  EXPECT_EQ(d.cell(14, 25), U'╗');
  EXPECT_EQ(d.cell(15, 4), U'║');
  EXPECT_EQ(d.cell(15, 25), U'║');
  EXPECT_EQ(d.cell(16, 4), U'╚');
  EXPECT_EQ(d.fgAt(14, 4), 8);
  EXPECT_EQ(d.consoleText(15, 5, 11), "Afghanistan");
  EXPECT_EQ(d.fgAt(15, 5), 0);
  EXPECT_EQ(d.bgAt(15, 5), 15);
  // Last of the first column, first and last of the sixth.
  EXPECT_EQ(d.consoleText(57, 5, 6), "CIMMYT");
  // Names start 24 columns and 3 rows apart, so the sixth column's text begins at 5 + 5 * 24 =
  // 125. Rows 15 to 57 hold 15 names, so five full columns take 75 of the 80 and the last five end
  // at row 15 + 4 * 3 = 27.
  EXPECT_EQ(d.consoleText(15, 125, 7), "Uruguay");
  EXPECT_EQ(d.consoleText(18, 125, 10), "Uzbekistan");
  EXPECT_EQ(d.consoleText(27, 125, 8), "Zimbabwe");
  // A sixth frame here would have its top edge on row 14 + 5 * 3 = 29, so a blank cell shows that
  // not even a frame was drawn.
  EXPECT_EQ(d.cell(29, 126), U' ');  // no sixth name in the sixth column
  // Iran stands in the list twice, as entries 33 and 34: column 3, bands 3 and 4.
  EXPECT_EQ(d.consoleText(21, 53, 4), "Iran");
  EXPECT_EQ(d.consoleText(24, 53, 4), "Iran");

  // The leading blanks count: six of them from column 151 put the first letter on column 157, the
  // cell whose colour is read below.
  EXPECT_EQ(d.consoleText(33, 151, 13), "      back to");
  EXPECT_EQ(d.consoleText(34, 151, 14), "     main menu");
  EXPECT_EQ(d.fgAt(33, 157), 1);
  EXPECT_EQ(d.cell(30, 159), U'█');

  const DumpPanel* strip = titleStrip(d);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->w, 1300);
  EXPECT_EQ(strip->h, 45);
  EXPECT_EQ(strip->slots, "4");
  const DumpText* title = strip->text("List of lines based on their origin");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 420);
  EXPECT_EQ(title->y, 10);
  EXPECT_EQ(title->face, "arial");
  EXPECT_EQ(title->pt, 18);
  EXPECT_EQ(title->style, 1);
  // Only the strip is open at this point; the lines panel comes with the choice of a country.
  EXPECT_EQ(d.panels.size(), 1u);
}

TEST(CountryList, ClickRangesChooseTheirCountry) {
  TempDir dir;
  struct Case {
    int column, row;
    std::string country;
  };
  // A name answers on three rows and on 21 columns from the left edge of its frame, so the first
  // one takes columns 4 to 24 and rows 14 to 16. The cases probe such edges: 28 and 48 are the
  // ends of the second column, 52 and 72 of the third, and row 17 is already the second band.
  const Case cases[] = {
      {4, 14, "Afghanistan"}, {24, 16, "Afghanistan"}, {10, 17, "Algeria"},   {28, 15, "Colombia"},
      {48, 58, "Guatemala"},  {130, 17, "Uzbekistan"}, {144, 27, "Zimbabwe"}, {52, 21, "Iran"},
      {72, 24, "Iran"},       {100, 56, "Ukraine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row));
    ScenarioResult result =
        run(dir, "click " + std::to_string(c.column) + " " + std::to_string(c.row) + "\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const DumpPanel* strip = titleStrip(result.dumps[0]);
    ASSERT_NE(strip, nullptr);
    const DumpText* name = nullptr;
    // Blanks are drawn at the same place as the name, so position alone would not tell them apart.
    // The loop skips texts made only of blanks and keeps the last one that is left.
    for (const DumpText& t : strip->texts)
      if (t.x == 10 && t.y == 1 && t.text.find_first_not_of(' ') != std::string::npos) name = &t;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, c.country);
    // No kincs.csv was written, so this also shows that the panel opens for a country without
    // lines.
    EXPECT_NE(linesPanel(result.dumps[0]), nullptr);
  }
}

TEST(CountryList, ClicksBesideEveryNameAreIgnored) {
  TempDir dir;
  // A click wrongly taken for a country without a name would find this record and show a count.
  dir.write("kincs.csv", record("Empty origin", ""));
  // Columns 25 to 27 are the gap between the first two name columns, 3 and 49 lie just outside a
  // range, and rows 13 and 59 are just above and below the bands. At column 130 the fifth and last
  // name ends on row 28, so 30 and 58 hit nothing. Column 150 is one short of 151, where another
  // test clicks to reach the menu.
  for (std::string_view click : {"click 25 15", "click 26 15", "click 27 15", "click 3 15",
                                 "click 49 15", "click 10 13", "click 10 59", "click 130 30",
                                 "click 130 58", "click 147 15", "click 150 40", "click 10 2"}) {
    SCOPED_TRACE(click);
    ScenarioResult result = run(dir, std::string(click) + "\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const Dump& d = result.dumps[0];
    EXPECT_EQ(linesPanel(d), nullptr);
    EXPECT_EQ(d.panels.size(), 1u);
    // One text means the title alone: no name, no blanks and no count were drawn.
    EXPECT_EQ(titleStrip(d)->texts.size(), 1u);
    EXPECT_EQ(d.consoleText(15, 5, 11), "Afghanistan");
  }
}

TEST(CountryList, CountsExactOriginMatchesOnTheTitleStrip) {
  TempDir dir;
  // One, Four and Six match. The lower-case origin and the one with a trailing blank must not, so
  // the comparison neither folds case nor trims.
  dir.write("kincs.csv", record("One", "Hungary") + record("Two", "hungary") +
                             record("Three", "Hungary ") + record("Four", "Hungary") +
                             record("Five", "Iran") + record("Six", "Hungary"));
  // Hungary is entry 31: column 3, band 1.
  ScenarioResult result = run(dir, "click 60 15\ndump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const Dump& d = result.dumps[0];
  const DumpPanel* strip = titleStrip(d);
  ASSERT_NE(strip, nullptr);
  // The blanks wipe the place of the name before a new one is drawn there. text() compares whole
  // strings, so exactly 42 of them are required.
  const DumpText* blanks = strip->text(std::string(42, ' '));
  ASSERT_NE(blanks, nullptr);
  EXPECT_EQ(blanks->x, 10);
  EXPECT_EQ(blanks->y, 1);
  const DumpText* name = strip->text("Hungary");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->x, 10);
  EXPECT_EQ(name->y, 1);
  EXPECT_EQ(name->pt, 14);
  EXPECT_EQ(name->style, 3);
  const DumpText* count = strip->text("3  lines");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->x, 1193);
  EXPECT_EQ(count->y, 3);
  EXPECT_NE(strip->text("List of lines based on their origin"), nullptr);

  const DumpPanel* lines = linesPanel(d);
  ASSERT_NE(lines, nullptr);
  EXPECT_NE(lines->textContaining("One"), nullptr);
  EXPECT_NE(lines->textContaining("Four"), nullptr);
  EXPECT_NE(lines->textContaining("Six"), nullptr);
  EXPECT_EQ(lines->textContaining("Two"), nullptr);
  EXPECT_EQ(lines->textContaining("Three"), nullptr);
  // The progress counter stops at the last line of the page, record 6.
  EXPECT_EQ(d.consoleText(1, 1, 4), " 6  ");
}

TEST(CountryList, BothIranEntriesGiveTheSameLines) {
  TempDir dir;
  // Both entries carry the same name and lines are chosen by name, so either click must count
  // Persian and Shiraz and leave out the record from Iraq.
  dir.write("kincs.csv",
            record("Persian", "Iran") + record("Other", "Iraq") + record("Shiraz", "Iran"));
  for (std::string_view click : {"click 60 21", "click 60 24"}) {
    ScenarioResult result = run(dir, std::string(click) + "\ndump a\n");
    ASSERT_EQ(result.dumps.size(), 1u) << result.error;
    const DumpPanel* strip = titleStrip(result.dumps[0]);
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip->text("2  lines"), nullptr) << click;
    EXPECT_NE(linesPanel(result.dumps[0])->textContaining("Shiraz"), nullptr);
  }
}

TEST(CountryList, BackToTheListWipesTheNameAndOneClickReachesTheMenu) {
  TempDir dir;
  std::string csv;
  // A page holds 87 lines, so 100 records fill two pages and Kenyan 88 is the first line of the
  // second.
  for (int i = 1; i <= 100; ++i) csv += record("Kenyan " + std::to_string(i), "Kenya");
  csv += record("Cypriot", "Cyprus");
  dir.write("kincs.csv", csv);
  // Kenya (41): two pages; page, go back to the list, then Cyprus (18), then the menu.
  ScenarioResult result = run(dir,
                              "click 60 45\nclick 160 22\ndump paged\nclick 160 31\ndump back\n"
                              "click 30 21\ndump cyprus\nclick 160 40\nclick 151 40\ndump menu\n");
  // The dumps come in script order: paged, back, cyprus, menu. Two clicks lie between the last
  // two: on a one-page list the click at 160 40 returns to the countries, and the one at 151 40
  // then leaves them for the menu.
  ASSERT_EQ(result.dumps.size(), 4u) << result.error;

  const Dump& paged = result.dumps[0];
  EXPECT_EQ(paged.consoleText(2, 150, 14), "Page  2  of  2");
  EXPECT_NE(titleStrip(paged)->text("100  lines"), nullptr);
  EXPECT_NE(linesPanel(paged)->textContaining("Kenyan 88"), nullptr);

  const Dump& back = result.dumps[1];
  EXPECT_EQ(linesPanel(back), nullptr);
  ASSERT_NE(titleStrip(back), nullptr);
  // With a single text left, the name of Kenya, the blanks under it and its count must all be
  // gone, not just painted over.
  ASSERT_EQ(titleStrip(back)->texts.size(), 1u);
  EXPECT_EQ(titleStrip(back)->texts[0].text, "List of lines based on their origin");
  EXPECT_EQ(back.consoleText(15, 5, 11), "Afghanistan");

  const Dump& cyprus = result.dumps[2];
  EXPECT_NE(titleStrip(cyprus)->text("1  lines"), nullptr);
  EXPECT_EQ(titleStrip(cyprus)->text("100  lines"), nullptr);
  // The strip and one lines panel; a third panel would mean that Kenya's was left behind.
  EXPECT_EQ(cyprus.panels.size(), 2u);

  const Dump& menu = result.dumps[3];
  EXPECT_EQ(menu.panelAt(10, 50), nullptr);
  EXPECT_NE(menu.panelWithText("Terminate program"), nullptr);
}

// A click beside the bullets of a longer list keeps the page on screen; the next bullet click
// acts on it, and no second lines panel is stacked.
TEST(CountryList, AClickBesideTheBulletsKeepsThePage) {
  TempDir dir;
  std::string csv;
  // Ninety lines are just over the 87 of one page, which gives the list a second page to turn to.
  for (int i = 1; i <= 90; ++i) csv += record("Kenyan " + std::to_string(i), "Kenya");
  dir.write("kincs.csv", csv);
  // The click at 160 40 would leave a one-page list but must do nothing here. The click at 10 15
  // falls where Afghanistan stands in the list, and must not choose it while a page is shown.
  ScenarioResult result =
      run(dir,
          "click 60 45\nclick 160 40\ndump beside\nclick 160 13\nclick 10 15\ndump stays\n"
          "click 160 22\ndump next\nclick 160 31\ndump back\n");
  ASSERT_EQ(result.dumps.size(), 4u) << result.error;
  // The first two dumps follow nothing but stray clicks, so both must still show the first page.
  for (int i : {0, 1}) {
    const Dump& d = result.dumps[i];
    SCOPED_TRACE(i);
    ASSERT_NE(linesPanel(d), nullptr);
    EXPECT_EQ(d.panels.size(), 2u);
    EXPECT_EQ(d.consoleText(2, 150, 14), "Page  1  of  2");
    EXPECT_NE(titleStrip(d)->text("Kenya"), nullptr);
  }
  EXPECT_EQ(result.dumps[2].consoleText(2, 150, 14), "Page  2  of  2");
  EXPECT_EQ(result.dumps[2].panels.size(), 2u);
  EXPECT_EQ(linesPanel(result.dumps[3]), nullptr);
  EXPECT_EQ(result.dumps[3].consoleText(15, 5, 11), "Afghanistan");
}

TEST(CountryList, MissingFileGivesEveryCountryNoLines) {
  TempDir dir;  // no kincs.csv
  ScenarioResult result = run(dir, "click 10 15\ndump none\nclick 160 40\ndump back\n");
  ASSERT_EQ(result.dumps.size(), 2u) << result.error;
  const Dump& none = result.dumps[0];
  EXPECT_NE(titleStrip(none)->text("0  lines"), nullptr);
  // An empty list still has one page: 0 / 87 + 1 = 1.
  EXPECT_EQ(none.consoleText(2, 150, 14), "Page  1  of  1");
  // The loop below would pass on a panel without texts and could not run on a null one, so the
  // panel is required first.
  ASSERT_NE(linesPanel(none), nullptr);
  for (const DumpText& t : linesPanel(none)->texts) EXPECT_NE(t.face, "arial") << t.text;
  EXPECT_EQ(linesPanel(result.dumps[1]), nullptr);
}

// On the sample data the count on the title strip is the number of records of that origin.
TEST(CountryList, SampleDataCountMatchesTheFile) {
  LineDatabase db(sampleDir() / "kincs.csv");
  LineRecord r;
  int hungary = 0;
  db.open();
  // Reads a fixed number of records, not up to the end of the file, and compares the origin
  // exactly.
  for (int i = 1; i <= kRecordCount; ++i) {
    db.next(r);
    if (r.origin == "Hungary") ++hungary;
  }
  db.close();
  // With no Hungarian record in the sample the comparison below would prove very little.
  ASSERT_GT(hungary, 0);

  ScenarioResult result =
      runScenario(sampleDir(), std::string(kOpenCountries) + "click 60 15\ndump a\n");
  ASSERT_EQ(result.dumps.size(), 1u) << result.error;
  const Dump& d = result.dumps[0];
  EXPECT_NE(titleStrip(d)->text(std::to_string(hungary) + "  lines"), nullptr);
  // Integer division gives the page count: 60 lines make 60 / 87 + 1 = 1 page, 90 make 2. The
  // trailing blank keeps an expected 1 from matching a longer number such as 12.
  const std::string pageLine = "Page  1  of  " + std::to_string(hungary / 87 + 1) + " ";
  EXPECT_EQ(d.consoleText(2, 150, static_cast<int>(pageLine.size())), pageLine);
}

}  // namespace
}  // namespace ventrask::test
