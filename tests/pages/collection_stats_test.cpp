// The collection statistics against counts worked out by hand on the fixture, their sums
// against the number of lines (fixture and sample, every group), and the 1B/1R rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "domain/line_snapshot.h"
#include "api/stats_service.h"
#include "domain/collection_stats.h"
#include "domain/rye_translocation.h"
#include "pages_fixture.h"

namespace ventrask {
namespace {

namespace fs = std::filesystem;

// Only forms the path; the folder is neither created nor emptied here.
fs::path scratch(const std::string& name) {
  return fs::path(VENTRASK_SCRATCH_DIR) / name;
}

// The folder carries the name of the running test, so tests run side by side don't write over each
// other's fixture. It works only inside a test, since current_test_info() is null elsewhere.
CollectionStats fixtureStats() {
  const fs::path dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
  test::writeFixture(dir, test::kStatsFixture);
  LineSnapshotSource source(dir);
  return collectionStatsOf(*source.current());
}

// Keeps the order of the group's list, so comparing the result checks the sorting as well as the
// counts. Loci are numbered from 1.
std::vector<std::pair<std::string, int>> countsOf(const GroupStats& group, int locus) {
  std::vector<std::pair<std::string, int>> out;
  for (const AlleleCount& count : group.alleles[locus]) out.emplace_back(count.code, count.lines);
  return out;
}

TEST(CollectionStats, AlleleCountsByHand) {
  const CollectionStats stats = fixtureStats();
  // Index 0 holds all species together; the groups at 1 and 2 add up to it.
  const GroupStats& all = stats.all.bySpecies[0];
  EXPECT_EQ(all.lines, test::kStatsFixtureLines);
  EXPECT_EQ(all.durum, 1);
  using Counts = std::vector<std::pair<std::string, int>>;
  // Most lines first, then by code; the alternatives are their own category; empty last.
  EXPECT_EQ(countsOf(all, kGluA1),
            (Counts{{"a", 4}, {"a/b", 1}, {"c", 1}, {"d", 1}, {"zz", 1}, {"", 1}}));
  // "-" and the empty field come after every code, whatever their counts.
  EXPECT_EQ(countsOf(all, kGluB3),
            (Counts{{"b", 3}, {"j", 2}, {"b/c", 1}, {"g/j", 1}, {"", 1}, {"-", 1}}));
  EXPECT_EQ(countsOf(all, kGluD1), (Counts{{"d", 8}, {"-", 1}}));  // L5 holds d
  // linesWith matches the whole field. Eight lines hold d and one "-", which makes up the nine
  // lines, so asking for the empty field gives 0, just as a code that no line has does.
  EXPECT_EQ(all.linesWith(kGluD1, "d"), 8);
  EXPECT_EQ(all.linesWith(kGluD1, "-"), 1);
  EXPECT_EQ(all.linesWith(kGluD1, ""), 0);
  EXPECT_EQ(all.linesWith(kGluD1, "x"), 0);

  struct KindCase {
    std::string_view field;
    AlleleKind kind;
  };
  for (const KindCase& c : {KindCase{"a", AlleleKind::Code}, KindCase{"N-52", AlleleKind::Code},
                            KindCase{"a/b", AlleleKind::Alternatives},
                            KindCase{"e/h/j", AlleleKind::Alternatives},
                            KindCase{"a/", AlleleKind::Code},  // too short for the "/" rule
                            KindCase{"-", AlleleKind::Absent}, KindCase{"", AlleleKind::Empty}})
    EXPECT_EQ(alleleKindOf(c.field), c.kind) << c.field;
}

// The scores come in rising order, each with its number of lines. One line at 8 and four at 10
// make five valid scores, and the four gaps of one line each bring the sum to the fixture's nine
// lines.
TEST(CollectionStats, PayneScoresAndTheirGapsByHand) {
  const CollectionStats stats = fixtureStats();
  const GroupStats& all = stats.all.bySpecies[0];
  using Scores = std::vector<std::pair<float, int>>;
  EXPECT_EQ(all.payneScores, (Scores{{8.0f, 1}, {10.0f, 4}}));
  EXPECT_EQ(all.payneValid, 5);
  EXPECT_EQ(all.payneGaps[static_cast<int>(PayneGap::EmptyField)], 1);      // L5
  EXPECT_EQ(all.payneGaps[static_cast<int>(PayneGap::AbsentLocus)], 1);     // L4
  EXPECT_EQ(all.payneGaps[static_cast<int>(PayneGap::NotInCatalogue)], 1);  // L7
  EXPECT_EQ(all.payneGaps[static_cast<int>(PayneGap::NoScore)], 1);         // L10
  // The one durum line, L4, has a gap and no score. The bread group therefore has one line less
  // than the whole, 8 against 9, but the very same scores.
  const GroupStats& durum = stats.all.bySpecies[static_cast<int>(Species::Durum)];
  EXPECT_EQ(durum.lines, 1);
  EXPECT_EQ(durum.payneValid, 0);
  EXPECT_EQ(durum.payneGaps[static_cast<int>(PayneGap::AbsentLocus)], 1);
  const GroupStats& bread = stats.all.bySpecies[static_cast<int>(Species::Bread)];
  EXPECT_EQ(bread.lines, 8);
  EXPECT_EQ(bread.payneScores, (Scores{{8.0f, 1}, {10.0f, 4}}));
}

// The counts follow from the Glu-B3 list of the allele test: j on two lines is present, g/j on one
// is possible, b on three with b/c and "-" on one each makes five absent, and the empty field is
// unknown. Together that is 2 + 1 + 5 + 1 = 9.
TEST(CollectionStats, RyeAndCountriesByHand) {
  const CollectionStats stats = fixtureStats();
  const GroupStats& all = stats.all.bySpecies[0];
  using R = RyeTranslocation;
  EXPECT_EQ(all.rye[static_cast<int>(R::Present)], 2);   // L2, L4
  EXPECT_EQ(all.rye[static_cast<int>(R::Possible)], 1);  // L3: g/j
  EXPECT_EQ(all.rye[static_cast<int>(R::Absent)], 5);    // b, b/c, "-"
  EXPECT_EQ(all.rye[static_cast<int>(R::Unknown)], 1);   // L5: empty Glu-B3

  ASSERT_EQ(stats.countries.size(), 3u);
  // Lines without an origin form a country of their own with an empty name, which sorts before the
  // others.
  EXPECT_EQ(stats.countries[0].country, "");
  EXPECT_EQ(stats.countries[1].country, "Hungary");
  EXPECT_EQ(stats.countries[2].country, "Italy");
  const GroupStats* hungary = stats.group(std::string("Hungary"), Species::All);
  // group() answers with a pointer that is null for a country no line has, as for Atlantis below,
  // so it is checked before use. The later call for Hungary relies on this check.
  ASSERT_NE(hungary, nullptr);
  EXPECT_EQ(hungary->lines, 4);
  EXPECT_EQ(hungary->durum, 1);
  EXPECT_EQ(hungary->rye[static_cast<int>(R::Present)], 2);
  EXPECT_EQ(hungary->rye[static_cast<int>(R::Possible)], 1);
  // Four Hungarian lines less the durum one.
  EXPECT_EQ(stats.group(std::string("Hungary"), Species::Bread)->lines, 3);
  EXPECT_EQ(stats.group(std::string("Atlantis"), Species::All), nullptr);

  // Glu-D1 d across the countries with at least two lines: the line with no origin is alone.
  const auto shares = alleleAcrossCountries(stats, Species::All, kGluD1, "d", 2);
  // The minimum of two lines drops the group without origin, which has one line. That line holds d
  // too: 3 in Hungary, 4 in Italy and this one give the 8 counted in the allele test.
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].country, "Hungary");
  EXPECT_EQ(shares[0].lines, 4);
  // The fourth Hungarian line is the durum L4, whose Glu-D1 is "-". Hungary with 3 of 4 still
  // comes before Italy with 4 of 4, so the order here is by country and not by share.
  EXPECT_EQ(shares[0].withAllele, 3);
  EXPECT_EQ(shares[1].country, "Italy");
  EXPECT_EQ(shares[1].withAllele, 4);
}

// Every group of the sample and the fixture: each locus's categories, the Payne scores with
// their gaps, and the 1B/1R counts each add up to the group's lines; the countries add up to
// all lines, for each species.
TEST(CollectionStats, SumsEqualTheNumberOfLines) {
  LineSnapshotSource sample(fs::path(VENTRASK_SOURCE_DIR) / "data" / "sample");
  // Held in a variable because the last check needs the same lines once more after the loop.
  const auto snapshot = sample.current();
  for (const CollectionStats& stats : {fixtureStats(), collectionStatsOf(*snapshot)}) {
    // The pointers lead into stats, so the list is built anew in each round and must not outlive
    // it.
    std::vector<const CountryStats*> groups = {&stats.all};
    for (const CountryStats& c : stats.countries) groups.push_back(&c);
    for (int s = 0; s < kSpeciesCount; ++s) {
      int countryLines = 0;
      for (const CountryStats& c : stats.countries) countryLines += c.bySpecies[s].lines;
      EXPECT_EQ(countryLines, stats.all.bySpecies[s].lines);
    }
    // Each line belongs to exactly one of the two species, 8 and 1 of 9 in the fixture; a line
    // counted in both or in neither breaks this sum.
    EXPECT_EQ(stats.all.bySpecies[1].lines + stats.all.bySpecies[2].lines,
              stats.all.bySpecies[0].lines);
    for (const CountryStats* country : groups) {
      for (const GroupStats& g : country->bySpecies) {
        // The lists are indexed by locus number, which starts at 1. Empty and "-" fields have
        // entries of their own, and without them the sum would fall short of the group's lines.
        for (int locus = 1; locus <= kLocusCount; ++locus) {
          int sum = 0;
          for (const AlleleCount& count : g.alleles[locus]) sum += count.lines;
          EXPECT_EQ(sum, g.lines) << country->country << " " << locusName(locus);
        }
        int scored = 0;
        for (const auto& [score, lines] : g.payneScores) scored += lines;
        EXPECT_EQ(scored, g.payneValid);
        int gaps = 0;
        for (int gap : g.payneGaps) gaps += gap;
        // A line has either a score or exactly one reason for lacking it, even if several would
        // apply. In the fixture that is 5 + 4 = 9.
        EXPECT_EQ(g.payneValid + gaps, g.lines);
        // The four possible outcomes, unknown included, so no line may be left out or counted
        // twice.
        EXPECT_EQ(g.rye[0] + g.rye[1] + g.rye[2] + g.rye[3], g.lines);
      }
    }
  }
  // Ties the sums to the data itself. The checks above compare the statistics only with each other
  // and would still hold if a line had been dropped from all of them.
  EXPECT_EQ(collectionStatsOf(*snapshot).all.bySpecies[0].lines,
            static_cast<int>(snapshot->lines.size()));
}

TEST(RyeTranslocation, TheWholeFieldOrOneOfItsAlternatives) {
  struct Case {
    std::string_view gluB3;
    RyeTranslocation expected;
  };
  using R = RyeTranslocation;
  // j must be the whole field or one whole alternative, at whatever place: j/b is as possible as
  // g/j. "jj" is another code, and "j/" is too short to count as alternatives, so it is compared
  // as a whole and is not j. A "-" is a known absence, while an empty field says nothing.
  for (const Case& c : {Case{"j", R::Present}, Case{"g/j", R::Possible}, Case{"e/h/j", R::Possible},
                        Case{"j/b", R::Possible}, Case{"b", R::Absent}, Case{"b/c", R::Absent},
                        Case{"-", R::Absent}, Case{"jj", R::Absent}, Case{"j/", R::Absent},
                        Case{"", R::Unknown}})
    EXPECT_EQ(ryeTranslocationOf(c.gluB3), c.expected) << c.gluB3;
  EXPECT_EQ(ryeTranslocationText(R::Possible), "possible");
  // Unknown has an empty text, so it can't be told from a missing value by its text alone.
  EXPECT_EQ(ryeTranslocationText(R::Unknown), "");
}

}  // namespace
}  // namespace ventrask
