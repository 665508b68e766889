/*
 * Counts lines into tallies by country and species, then turns the tallies into sorted results
 * that can be queried. Lines enter through add(), which classifies the record and updates the
 * running counts; finish() converts those counts and empties the builder. Lookups by country rely
 * on the order finish() leaves, so a CollectionStats filled in another way must keep its countries
 * sorted by name.
 */
#include "domain/collection_stats.h"

#include <algorithm>

#include "domain/line_match.h"
#include "domain/payne_score_rules.h"

namespace ventrask {

AlleleKind alleleKindOf(std::string_view field) {
  if (field.empty()) return AlleleKind::Empty;
  if (field == "-") return AlleleKind::Absent;
  // The Payne rule's reading of "/": a field of three characters or more.
  if (payne::alternativesOf(field).size() > 1) return AlleleKind::Alternatives;
  return AlleleKind::Code;
}

std::optional<PayneGap> payneGapOf(const LineRecord& record, const PayneResult& payne) {
  if (payne.valid()) return std::nullopt;
  // The loci from kGluA1 to kGluD1 are all tested for an empty field before any is tested for "-",
  // so a line with both counts as EmptyField whichever locus comes first.
  for (int locus = kGluA1; locus <= kGluD1; ++locus)
    if (record.alleles[locus].empty()) return PayneGap::EmptyField;
  for (int locus = kGluA1; locus <= kGluD1; ++locus)
    if (record.alleles[locus] == "-") return PayneGap::AbsentLocus;
  if (payne.found < payne.alternatives) return PayneGap::NotInCatalogue;
  return PayneGap::NoScore;
}

int GroupStats::linesWith(int locus, std::string_view code) const {
  // Slot 0 of alleles is unused, as loci count from 1; a locus out of range gives 0 instead of
  // reading past the array.
  if (locus < 1 || locus > kLocusCount) return 0;
  for (const AlleleCount& count : alleles[locus])
    if (count.code == code) return count.lines;
  return 0;
}

const GroupStats* CollectionStats::group(const std::optional<std::string>& country,
                                         Species species) const {
  const int s = static_cast<int>(species);
  if (!country) return &all.bySpecies[s];
  // The binary search needs countries in byte order, which finish() gets by walking a std::map.
  // For an unknown name it stops at the next greater one, hence the equality test below.
  auto it = std::lower_bound(countries.begin(), countries.end(), *country,
                             [](const CountryStats& c, const std::string& name) {
                               return c.country < name;
                             });
  if (it == countries.end() || it->country != *country) return nullptr;
  return &it->bySpecies[s];
}

void CollectionStatsBuilder::count(Tally& tally, const LineRecord& record,
                                   const PayneResult& payne, bool durum) {
  ++tally.lines;
  if (durum) ++tally.durum;
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    const std::string_view field = record.alleles[locus];
    auto& codes = tally.alleles[locus];
    auto it = codes.find(std::string(field));
    if (it == codes.end()) it = codes.emplace(std::string(field), 0).first;
    ++it->second;
  }
  // A line adds to payneValid or to one gap, never both, so payneValid and the gaps together equal
  // lines.
  if (const auto gap = payneGapOf(record, payne)) {
    ++tally.payneGaps[static_cast<int>(*gap)];
  } else {
    ++tally.payneValid;
    ++tally.payneScores[payne.score];
  }
  ++tally.rye[static_cast<int>(ryeTranslocationOf(record.alleles[kGluB3]))];
}

void CollectionStatsBuilder::add(const LineRecord& record, const PayneResult& payne) {
  const bool durum = isDurum(record);
  const int species = static_cast<int>(durum ? Species::Durum : Species::Bread);
  auto it = countries_.find(std::string(record.origin));
  if (it == countries_.end()) it = countries_.emplace(std::string(record.origin), Tallies{}).first;
  // A line lands in four tallies: a durum line raises slots 0 and 2 of all_ and the same two of
  // its country. Slot 0 is therefore the sum of the bread and durum slots.
  for (Tallies* tallies : {&all_, &it->second}) {
    count((*tallies)[0], record, payne, durum);
    count((*tallies)[species], record, payne, durum);
  }
}

GroupStats CollectionStatsBuilder::finished(Tally& tally) {
  GroupStats group;
  group.lines = tally.lines;
  group.durum = tally.durum;
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    auto& out = group.alleles[locus];
    out.reserve(tally.alleles[locus].size());
    for (auto& [code, lines] : tally.alleles[locus])
      out.push_back(AlleleCount{code, alleleKindOf(code), lines});
    // The codes and alternatives by frequency; an absent locus and empty fields after them.
    std::sort(out.begin(), out.end(), [](const AlleleCount& a, const AlleleCount& b) {
      const bool apartA = a.kind == AlleleKind::Absent || a.kind == AlleleKind::Empty;
      const bool apartB = b.kind == AlleleKind::Absent || b.kind == AlleleKind::Empty;
      // When just one of the two is set apart, a goes first if b is that one: "-" with 900 lines
      // still follows a code with 3.
      if (apartA != apartB) return apartB;
      // Codes are unique within a locus, so the tie-break fixes the order and the unordered_map's
      // iteration order cannot show in the result.
      return a.lines != b.lines ? a.lines > b.lines : a.code < b.code;
    });
  }
  // The std::map is already ascending by score, so no sort is needed.
  group.payneScores.assign(tally.payneScores.begin(), tally.payneScores.end());
  group.payneValid = tally.payneValid;
  group.payneGaps = tally.payneGaps;
  group.rye = tally.rye;
  return group;
}

CollectionStats CollectionStatsBuilder::finish() {
  CollectionStats stats;
  auto finishAll = [](Tallies& tallies, CountryStats& out) {
    for (int s = 0; s < kSpeciesCount; ++s) out.bySpecies[s] = finished(tallies[s]);
  };
  finishAll(all_, stats.all);
  stats.countries.reserve(countries_.size());
  for (auto& [country, tallies] : countries_) {
    CountryStats& out = stats.countries.emplace_back();
    out.country = country;
    finishAll(tallies, out);
  }
  // Clearing both lets the builder start a new collection from zero.
  all_ = Tallies{};
  countries_.clear();
  return stats;
}

std::vector<CountryShare> alleleAcrossCountries(const CollectionStats& stats, Species species,
                                                int locus, std::string_view code, int minLines) {
  std::vector<CountryShare> shares;
  for (const CountryStats& country : stats.countries) {
    const GroupStats& group = country.bySpecies[static_cast<int>(species)];
    // The test for 0 matters when minLines is 0 or less: it keeps out countries with no line of
    // this species. A country that has enough lines but lacks the allele stays in, with a count of
    // 0.
    if (group.lines == 0 || group.lines < minLines) continue;
    shares.push_back(CountryShare{country.country, group.lines, group.linesWith(locus, code)});
  }
  return shares;
}

}  // namespace ventrask
