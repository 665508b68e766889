// The Payne-score rules: over the embedded catalogue for the documented cases, and over a
// small catalogue for rows the embedded tables do not have (an empty score field).
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "data/line_database.h"
#include "data/reference_data.h"
#include "domain/payne_score.h"
#include "domain/payne_score_rules.h"

namespace ventrask {
namespace {

// The record views the given texts, which must outlive it.
LineRecord withHmw(std::string_view a1, std::string_view b1, std::string_view d1) {
  // The three loci use alleles[1] to alleles[3]; index 0 is not set here, in step with the loop
  // over loci 1 to 3 in the test below.
  LineRecord r;
  r.alleles[1] = a1;
  r.alleles[2] = b1;
  r.alleles[3] = d1;
  return r;
}

// One record and the result expected of it. found and alternatives are totals over the three loci:
// "a/zz", "b", "d" makes 2 + 1 + 1 = 4 alternatives, of which 3 are found. Equal totals alone do
// not make a result valid: with "g" all 3 are found, yet its score of -1 leaves the result
// invalid.
struct Case {
  const char* what;
  const char* a1;
  const char* b1;
  const char* d1;
  bool valid;
  float score;  // checked when valid
  int found, alternatives;
  std::array<const char*, 3> subunits;
};

// Glu-A1 a/b/c score 3/3/1, Glu-B1 b 3, g -1, Glu-D1 d 4, a 2.
const Case kCases[] = {
    {"a, b, d score 10", "a", "b", "d", true, 10, 3, 3, {"1", "7+8", "5+10"}},
    {"two alternatives averaged", "a/c", "b", "d", true, 9, 4, 4, {"1/null", "7+8", "5+10"}},
    {"three alternatives averaged",
     "a/b/c",
     "b",
     "a",
     true,
     7.0f / 3 + 5,
     5,
     5,
     {"1/2*/null", "7+8", "2+12"}},
    {"one of two not found", "a/zz", "b", "d", false, 0, 3, 4, {"1", "7+8", "5+10"}},
    {"none of two found", "qq/zz", "b", "d", false, 0, 2, 4, {"", "7+8", "5+10"}},
    {"upper-case code not found", "A", "b", "d", false, 0, 2, 3, {"", "7+8", "5+10"}},
    {"empty field not found", "", "b", "d", false, 0, 2, 3, {"", "7+8", "5+10"}},
    {"allele without a score", "a", "g", "d", false, 0, 3, 3, {"1", "13+19", "5+10"}},
    {"unscored alternative", "a", "b/g", "d", false, 0, 4, 4, {"1", "7+8/13+19", "5+10"}},
    {"two-character field never cut", "a/", "b", "d", false, 0, 2, 3, {"", "7+8", "5+10"}},
    {"alternatives not trimmed", "a/ c", "b", "d", false, 0, 3, 4, {"1", "7+8", "5+10"}},
    {"empty alternative", "a//c", "b", "d", false, 0, 4, 5, {"1/null", "7+8", "5+10"}},
    {"repeated code takes the first row", "a", "ag", "d", false, 0, 3, 3, {"1", "null", "5+10"}},
    {"score 0 counts", "a", "j", "d", true, 7, 3, 3, {"1", "21", "5+10"}},
};

class PayneScoreEmbedded : public ::testing::TestWithParam<Case> {
 protected:
  // Loaded once before the first case and shared by the whole suite, rather than once per case.
  static void SetUpTestSuite() { refs_.load(); }
  static ReferenceData refs_;
};
// A static data member that is not inline needs this one definition outside the class.
ReferenceData PayneScoreEmbedded::refs_;

TEST_P(PayneScoreEmbedded, FollowsTheRules) {
  const Case& c = GetParam();
  const PayneResult r = payneScore(withHmw(c.a1, c.b1, c.d1), refs_);
  EXPECT_EQ(r.valid(), c.valid);
  if (c.valid) {
    EXPECT_FLOAT_EQ(r.score, c.score);
  }
  EXPECT_EQ(r.found, c.found);
  EXPECT_EQ(r.alternatives, c.alternatives);
  // The result is indexed by locus from 1 and the expected array from 0, hence l - 1.
  for (int l = 1; l <= 3; ++l) EXPECT_EQ(r.subunits[l], c.subunits[l - 1]) << "locus " << l;
}

INSTANTIATE_TEST_SUITE_P(Cases, PayneScoreEmbedded, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores here and needs
                           // unique names, so "a, b, d score 10" becomes "a__b__d_score_10". Two
                           // descriptions that differ only in punctuation would clash.
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A catalogue of a few rows per locus: code, subunits, score.
struct SmallCatalogue {
  // Indexed by locus 1 to 3, so there are four places and the first stays empty.
  std::array<std::vector<std::array<std::string, 3>>, 4> rows;
  int rowCount(int locus) const { return static_cast<int>(rows[locus].size()); }
  // Row and field count from 1. The reference points into rows, so it lasts only until that
  // locus's rows change.
  const std::string& allele(int locus, int row, int field) const {
    return rows[locus][row - 1][field - 1];
  }
};

// Allele e is in the catalogue with an empty score, which adds 0 and leaves the result valid: 0 +
// 3 + 4 = 7. A score of -1 would make it invalid instead.
TEST(PayneScoreRules, EmptyScoreFieldAddsNothingAndCounts) {
  SmallCatalogue cat;
  cat.rows[1] = {{"a", "1", "3"}, {"e", "2", ""}};
  cat.rows[2] = {{"b", "7+8", "3"}};
  cat.rows[3] = {{"d", "5+10", "4"}};
  const PayneResult r = payne::scoreOf(withHmw("e", "b", "d"), cat);
  EXPECT_TRUE(r.valid());
  EXPECT_FLOAT_EQ(r.score, 7);
  EXPECT_EQ(r.subunits[1], "2");
}

// An empty code matches none of the rows, so just the first and third loci are found and the
// result is invalid.
TEST(PayneScoreRules, UnfilledRowsNeverMatchAnEmptyField) {
  SmallCatalogue cat;
  cat.rows[1] = {{"a", "1", "3"}};
  cat.rows[2] = {{"b", "7+8", "3"}};
  cat.rows[3] = {{"d", "5+10", "4"}};
  const PayneResult r = payne::scoreOf(withHmw("a", "", "d"), cat);
  EXPECT_FALSE(r.valid());
  EXPECT_EQ(r.found, 2);
}

// Eight alternatives at the first locus and one at each other locus make 10. The first locus
// averages (4 x 3 + 4 x 1) / 8 = 2, and repeated codes are not merged, neither in the count nor in
// the subunit text.
TEST(PayneScoreRules, ManyAlternativesAreAllCounted) {
  SmallCatalogue cat;
  cat.rows[1] = {{"a", "1", "3"}, {"b", "2", "1"}};
  cat.rows[2] = {{"b", "7+8", "3"}};
  cat.rows[3] = {{"d", "5+10", "4"}};
  const PayneResult r = payne::scoreOf(withHmw("a/b/a/b/a/b/a/b", "b", "d"), cat);
  EXPECT_TRUE(r.valid());
  EXPECT_EQ(r.alternatives, 10);
  EXPECT_FLOAT_EQ(r.score, 2 + 3 + 4);
  EXPECT_EQ(r.subunits[1], "1/2/1/2/1/2/1/2");
}

// A field of two characters is taken whole, so "a/" stays one alternative, while the three
// characters of "/a/" are cut at both slashes and leave an empty piece at each end.
TEST(PayneScoreRules, AlternativesCutAtEverySlash) {
  using payne::alternativesOf;
  EXPECT_EQ(alternativesOf("ab"), (std::vector<std::string_view>{"ab"}));
  EXPECT_EQ(alternativesOf("a/"), (std::vector<std::string_view>{"a/"}));
  EXPECT_EQ(alternativesOf("/a/"), (std::vector<std::string_view>{"", "a", ""}));
  EXPECT_EQ(alternativesOf("N-1/b"), (std::vector<std::string_view>{"N-1", "b"}));
  EXPECT_EQ(alternativesOf("abc"), (std::vector<std::string_view>{"abc"}));
}

}  // namespace
}  // namespace ventrask
