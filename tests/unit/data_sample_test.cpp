// What the synthetic sample in data/sample must offer the screens: read through the real
// readers, as the program reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/about_text.h"
#include "data/line_database.h"
#include "data/reference_data.h"
#include "scenario/harness.h"

namespace ventrask {
namespace {

// Binary mode keeps the bytes as they are; text mode on Windows would turn CR LF into LF and spoil
// the line-end counts. A file that cannot be opened gives an empty string.
std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t countOf(const std::string& bytes, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = bytes.find(what); p != std::string::npos; p = bytes.find(what, p + 1)) ++n;
  return n;
}

// Cuts an allele field at its slashes: "a/b/c" gives three parts, and a text without a slash gives
// itself as the only part.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t slash; (slash = text.find('/', start)) != std::string::npos; start = slash + 1)
    parts.push_back(text.substr(start, slash - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Reads the sample once for the whole suite and shares it through static members, so the tests
// must treat the records as read-only.
class SampleDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    refs_.load();
    LineDatabase db(test::sampleDir() / "kincs.csv");
    // One extra element, so that records_[i] is line i and element 0 stays unused.
    records_.resize(kRecordCount + 1);
    LineRecord r;
    db.open();
    for (int i = 1; i <= kRecordCount; ++i) {
      db.next(r);
      // The same LineRecord is filled again by each next(), so every line needs its own copy to
      // outlast the loop.
      records_[i].assign(r);
    }
    db.close();
  }
  static LineRecord record(int i) { return records_[i]; }
  static ReferenceData refs_;
  static std::vector<LineRecordCopy> records_;  // 1..8479
};
ReferenceData SampleDatabase::refs_;
std::vector<LineRecordCopy> SampleDatabase::records_;

TEST_F(SampleDatabase, ExactlyRecordCountLinesWithCrLfEnds) {
  std::string bytes = fileBytes(test::sampleDir() / "kincs.csv");
  EXPECT_EQ(countOf(bytes, "\r\n"), static_cast<std::size_t>(kRecordCount));
  // With as many CR LF pairs as LF bytes, no line can end in a bare LF.
  EXPECT_EQ(countOf(bytes, "\n"), static_cast<std::size_t>(kRecordCount));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (int i = 1; i <= kRecordCount; ++i) ASSERT_FALSE(record(i).name.empty()) << i;
}

TEST_F(SampleDatabase, NamesAscendingUpperCaseWithTheLengthsAndPrefixesTheScreensNeed) {
  std::map<std::size_t, int> lengths;
  int quoted = 0, startsA = 0, startsKR = 0;
  for (int i = 1; i <= kRecordCount; ++i) {
    const std::string name(record(i).name);
    if (i > 1) {
      // The comparison is strict, so two equal names in a row fail as well as a wrong order.
      ASSERT_LT(record(i - 1).name, name) << i;
    }
    for (char c : name) ASSERT_FALSE(c >= 'a' && c <= 'z') << name;
    ++lengths[name.size()];
    if (name.find(',') != std::string::npos) ++quoted;
    if (name.rfind("A", 0) == 0) ++startsA;
    if (name.rfind("KR", 0) == 0) ++startsKR;
  }
  // The [] adds a zero entry for a missing length, but none of these is above 30, so the check of
  // the longest name below is not affected.
  for (std::size_t n : {20u, 21u, 25u, 26u}) EXPECT_GT(lengths[n], 0) << n;
  EXPECT_GT(lengths.rbegin()->first, 30u);
  EXPECT_GE(quoted, 3);
  EXPECT_LE(quoted, 20);
  EXPECT_GT(startsA, 144);  // a search for "A" is refused as too many
  EXPECT_GE(startsKR, 2);   // "KR" gives a paged hit list
  // 144 is the upper end for a list that is still shown, so "KR" must stay within it while "A"
  // must go beyond it.
  EXPECT_LE(startsKR, 144);
}

TEST_F(SampleDatabase, OriginsFromTheCountryListWithEmptySmallAndPagedCountries) {
  std::map<std::string, int> perCountry;
  for (int i = 1; i <= kRecordCount; ++i) ++perCountry[std::string(record(i).origin)];
  // The set folds the doubled "Iran" into one name; otherwise its lines would be counted twice
  // below.
  std::set<std::string> countries;
  for (int i = 1; i <= refs_.countryCount(); ++i) countries.insert(refs_.country(i));
  int none = 0, few = 0, paged = 0;
  for (const std::string& c : countries) {
    // Asks count() first, because [] would add countries without lines to perCountry.
    int n = perCountry.count(c) ? perCountry[c] : 0;
    none += n == 0;
    few += n >= 1 && n <= 5;
    paged += n > 87;
  }
  for (const auto& [origin, n] : perCountry) EXPECT_TRUE(countries.count(origin)) << origin;
  EXPECT_GT(none, 0);
  EXPECT_GT(few, 0);
  EXPECT_GT(paged, 0);
  // Exactly one origin must have 87 lines, the largest number that is not yet counted as paged; 88
  // would be.
  EXPECT_EQ(std::count_if(perCountry.begin(), perCountry.end(),
                          [](const auto& p) { return p.second == 87; }),
            1);
}

TEST_F(SampleDatabase, AllelesFromTheCatalogueWithTheSpecialCases) {
  int durum = 0, translocation = 0, twoWays = 0, threeWays = 0, empty = 0;
  std::set<std::string> used[7];
  for (int i = 1; i <= kRecordCount; ++i) {
    const LineRecord r = record(i);
    // A line counts as durum only if both D loci hold "-"; further down, a "-" at any locus is
    // accepted only in such a line.
    bool isDurum = r.alleles[kGluD1] == "-" && r.alleles[kGluD3] == "-";
    durum += isDurum;
    // Compares the whole field, so a combination such as "a/j" is not counted.
    translocation += r.alleles[kGluB3] == "j";
    for (int locus = 1; locus <= 6; ++locus) {
      const std::string field(r.alleles[locus]);
      if (field.empty()) {
        ++empty;
        continue;
      }
      if (field == "-") {
        EXPECT_TRUE(isDurum) << i;
        continue;
      }
      std::vector<std::string> codes = split(field);
      twoWays += codes.size() == 2;
      threeWays += codes.size() == 3;
      for (const std::string& code : codes) {
        // The code is looked up in the table of its own locus; being known at another locus is not
        // enough.
        EXPECT_NE(refs_.findAllele(locus, code), 0) << i << " " << field;
        used[locus].insert(code);
      }
    }
  }
  EXPECT_GT(durum, 0);
  EXPECT_GT(translocation, 0);
  EXPECT_GT(twoWays, 0);
  EXPECT_GT(threeWays, 0);
  EXPECT_GT(empty, 0);
  // Every code of every catalogue turns up in some line.
  for (int locus = 1; locus <= 6; ++locus)
    for (int row = 1; row <= refs_.rowCount(locus); ++row)
      EXPECT_TRUE(used[locus].count(refs_.allele(locus, row, 1))) << locus << " " << row;
}

TEST_F(SampleDatabase, SourcesNameExistingReferencesAndScoresHaveOneDecimal) {
  std::set<int> counts;
  int noRmax = 0, noExt = 0;
  for (int i = 1; i <= kRecordCount; ++i) {
    const LineRecord r = record(i);
    counts.insert(r.sourceCount());
    for (int slot = 1; slot <= 7; ++slot) {
      if (slot <= r.sourceCount()) {
        EXPECT_NE(refs_.findReference(r.sourceRef(slot)), 0) << i;
      } else {
        // Slots after the last source must read 0, so that leftovers of a longer record would show
        // up.
        EXPECT_EQ(r.sourceRef(slot), 0) << i;
      }
    }
    noRmax += r.rmax() == 0;
    noExt += r.ext() == 0;
    for (float v : {r.rmax(), r.ext()}) {
      EXPECT_GE(v, 0);
      // Ten times a score with one decimal must lie close to a whole number. 12.3 gives about 123
      // and passes, while 12.34 gives 123.4, which is 0.4 away from 123 and fails. The 0.01 leaves
      // room for float rounding, and adding 0.5 before the cast rounds correctly only because the
      // scores are not negative.
      float tenths = v * 10;
      EXPECT_NEAR(tenths, static_cast<float>(static_cast<long>(tenths + 0.5f)), 0.01f) << i;
    }
  }
  // Set equality works both ways: each count from 0 to 7 occurs in some line, and no other count
  // does.
  EXPECT_EQ(counts, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_GT(noRmax, 0);
  EXPECT_GT(noExt, 0);
}

TEST(SampleAboutText, ThreePagesOf107RowsWithLayoutCodes) {
  std::string bytes = fileBytes(test::sampleDir() / "glu.txt");
  EXPECT_EQ(countOf(bytes, "\r\n"), 107u);
  EXPECT_EQ(countOf(bytes, "\n"), 107u);
  AboutText about;
  about.read(test::sampleDir() / "glu.txt");
  using Kind = AboutLayout::Kind;
  std::map<Kind, int> kinds;
  for (int r = 1; r <= 107; ++r) {
    AboutLayout layout = aboutLayout(about.row(r));
    ++kinds[layout.kind];
    // Checks both directions: rows 1, 45 and 86 must be headings, and no other row may be one.
    EXPECT_EQ(layout.kind == Kind::Heading, r == 1 || r == 45 || r == 86) << r;
    // Only these two kinds have their position checked; it must leave the text inside the limits,
    // with 20 units kept below y.
    if (layout.kind == Kind::Italic || layout.kind == Kind::Bold) {
      EXPECT_GE(layout.x, 0);
      EXPECT_LT(layout.x, 1160);
      EXPECT_LT(layout.y + 20, 570);
    }
  }
  EXPECT_GT(kinds[Kind::Italic], 0);
  EXPECT_GT(kinds[Kind::Bold], 0);
  EXPECT_GT(kinds[Kind::Running], 0);
  EXPECT_NE(about.row(3).text.find(','), std::string::npos);  // a quoted text with a comma
  // The row after the last one in the file reads as empty.
  EXPECT_EQ(about.row(108).text, "");
}

}  // namespace
}  // namespace ventrask
