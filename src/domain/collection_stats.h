// The collection as a whole: allele frequencies at the six loci, the spread of Payne scores
// (and why a line has none), 1B/1R and durum lines, for every line and for each country,
// each also for bread and durum wheat apart. One pass adds every line to the groups it
// belongs to (all lines and its country, each for all species and for its own), so any
// filter the pages offer is served from the kept result without a second pass.
// The rules are the screens' own: the Payne result as the record view computes it, durum as
// the T.Durum mark, 1B/1R from ryeTranslocationOf. Texts stay in the file's Windows-1252.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/line_database.h"
#include "data/locus.h"
#include "domain/payne_score.h"
#include "domain/rye_translocation.h"

namespace ventrask {

enum class Species { All = 0, Bread = 1, Durum = 2 };
inline constexpr int kSpeciesCount = 3;

// How an allele field reads as a category of the frequency chart.
enum class AlleleKind { Code, Alternatives, Absent, Empty };
AlleleKind alleleKindOf(std::string_view field);

struct AlleleCount {
  std::string code;  // the field as read; "-" for an absent locus, "" for an empty field
  AlleleKind kind = AlleleKind::Code;
  int lines = 0;
};

// Why a line has no valid Payne score, the first that applies.
// An absent locus ("-", as Glu-D1 of durum wheat) is no catalogue code, so it leaves the
// score without a value, as on the record view; it is told apart from an unknown code.
enum class PayneGap { EmptyField = 0, AbsentLocus = 1, NotInCatalogue = 2, NoScore = 3 };
inline constexpr int kPayneGapCount = 4;
// The gap of an invalid result; nothing when the score is valid.
std::optional<PayneGap> payneGapOf(const LineRecord& record, const PayneResult& payne);

struct GroupStats {
  int lines = 0;
  int durum = 0;
  // By Locus 1..6: every category of the field, most lines first, then by code; "-" and
  // the empty field last, whatever their counts.
  std::array<std::vector<AlleleCount>, 7> alleles;
  // Lines by valid score, ascending; and the lines without one by their PayneGap.
  std::vector<std::pair<float, int>> payneScores;
  int payneValid = 0;
  std::array<int, kPayneGapCount> payneGaps{};
  // Lines by RyeTranslocation (Unknown, Absent, Possible, Present).
  std::array<int, 4> rye{};

  int linesWith(int locus, std::string_view code) const;
};

struct CountryStats {
  std::string country;  // the origin as written; "" for lines without one
  std::array<GroupStats, kSpeciesCount> bySpecies;  // by Species
};

struct CollectionStats {
  CountryStats all;                     // every line, country ""
  std::vector<CountryStats> countries;  // by origin, in byte order

  // The group of one origin (or of all lines when none is given); null when no line has it.
  const GroupStats* group(const std::optional<std::string>& country, Species species) const;
};

// Adds lines one at a time; finish() sorts and hands out the result.
class CollectionStatsBuilder {
 public:
  void add(const LineRecord& record, const PayneResult& payne);
  CollectionStats finish();

 private:
  struct Tally {
    int lines = 0;
    int durum = 0;
    std::array<std::unordered_map<std::string, int>, 7> alleles;
    std::map<float, int> payneScores;
    int payneValid = 0;
    std::array<int, kPayneGapCount> payneGaps{};
    std::array<int, 4> rye{};
  };
  using Tallies = std::array<Tally, kSpeciesCount>;
  static void count(Tally& tally, const LineRecord& record, const PayneResult& payne, bool durum);
  static GroupStats finished(Tally& tally);

  Tallies all_;
  std::map<std::string, Tallies> countries_;
};

// One allele across the countries with at least minLines lines (in the chosen species).
struct CountryShare {
  std::string country;
  int lines = 0;
  int withAllele = 0;
};
std::vector<CountryShare> alleleAcrossCountries(const CollectionStats& stats, Species species,
                                                int locus, std::string_view code, int minLines);

}  // namespace ventrask
