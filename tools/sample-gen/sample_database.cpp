// The sample database is drawn in three steps from one splitmix64 sequence: 8479 distinct
// upper-case names (syllable words, numbers, crosses, a few long and a few with a comma),
// kept in byte order; origins dealt from fixed per-country counts (some countries get none,
// some a handful, some more than a page of 87) and shuffled; then per record the alleles
// (catalogue codes by weight, "/" alternatives, durum and 1B/1R lines, a few empty fields),
// the sources (existing reference numbers) and the PSS values (one decimal, some missing).
// Only integer arithmetic is used, so the bytes do not depend on the platform.
#include "sample_database.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ventrask::sample {

namespace {

constexpr int kRecords = 8479;

// The single source of chance for the whole database. Each draw moves state_, so adding or
// dropping one anywhere changes everything drawn after it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must be positive, since 0 would divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // The argument is in thousandths: chance(60) holds in about 6 of 100 draws.
  bool chance(int perMille) { return below(1000) < perMille; }

 private:
  std::uint64_t state_;
};

// A list of items drawn in proportion to their weights. It must hold a positive total weight
// before pick is called.
class Weighted {
 public:
  void add(std::string item, int weight) {
    items_.emplace_back(std::move(item), weight);
    total_ += weight;
  }
  const std::string& pick(Random& r) const {
    // Walks the list, taking off each weight passed. With weights 5, 4 and 3, a draw of 6 passes
    // the first item, leaves 1 and picks the second.
    int x = r.below(total_);
    for (const auto& [item, weight] : items_) {
      if (x < weight) return item;
      x -= weight;
    }
    return items_.back().first;
  }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<std::string, int>> items_;
  int total_ = 0;
};

Weighted weighted(std::initializer_list<std::pair<const char*, int>> list) {
  Weighted w;
  for (const auto& [item, weight] : list) w.add(item, weight);
  return w;
}

// --- names ---

const Weighted kFirstOnsets = weighted({
    {"", 160},  {"B", 50},  {"BR", 15}, {"C", 10},  {"CH", 10}, {"D", 40}, {"F", 30},
    {"G", 30},  {"GR", 15}, {"H", 30},  {"J", 10},  {"K", 60},  {"KR", 8}, {"L", 40},
    {"M", 50},  {"N", 35},  {"P", 45},  {"PR", 15}, {"R", 40},  {"S", 60}, {"ST", 15},
    {"SH", 10}, {"T", 45},  {"TR", 15}, {"V", 30},  {"W", 10},  {"Y", 5},  {"Z", 20},
});
// Used only after an empty first onset, when the vowel becomes the first letter of the name.
const Weighted kFirstVowels = weighted({{"A", 50}, {"E", 20}, {"O", 15}, {"I", 10}, {"U", 5}});
const Weighted kOnsets = weighted({
    {"B", 3},  {"D", 3},  {"G", 3},  {"K", 4},  {"L", 4},  {"M", 3},  {"N", 4},  {"P", 2},
    {"R", 4},  {"S", 3},  {"T", 4},  {"V", 3},  {"Z", 2},  {"BR", 1}, {"DR", 1}, {"GR", 1},
    {"KR", 1}, {"ST", 1}, {"TR", 1}, {"SK", 1}, {"NT", 1}, {"LD", 1},
});
const Weighted kVowels = weighted({{"A", 5}, {"E", 4}, {"I", 3}, {"O", 4}, {"U", 2}, {"IA", 1}});
const Weighted kCodas =
    weighted({{"", 12}, {"N", 2}, {"R", 2}, {"S", 1}, {"L", 1}, {"K", 1}, {"T", 1}});
const char* const kRoman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};

std::string syllables(Random& r, bool first);

// Redraws until there are at least three letters; the rejected tries still use up draws.
std::string word(Random& r, bool first) {
  std::string w;
  while (w.size() < 3) w = syllables(r, first);
  return w;
}

// Builds one to three syllables, mostly two. Only the opening syllable of a first word uses
// kFirstOnsets, the one onset table with an empty entry.
std::string syllables(Random& r, bool first) {
  std::string w;
  int count = 2 + (r.chance(400) ? 1 : 0) - (r.chance(100) ? 1 : 0);
  for (int s = 0; s < count; ++s) {
    const std::string& onset = s == 0 && first ? kFirstOnsets.pick(r) : kOnsets.pick(r);
    w += onset;
    w += s == 0 && onset.empty() ? kFirstVowels.pick(r) : kVowels.pick(r);
    // The last syllable always draws a coda, though 12 of the 20 weights give an empty one.
    // Earlier syllables draw one in 15 percent of cases, which keeps long consonant runs rare.
    if (s + 1 == count || r.chance(150)) w += kCodas.pick(r);
  }
  return w;
}

// Here digits sets the upper limit, not the exact width: with 3 the value runs from 1 to 999, so 7
// is possible. Zero never occurs.
std::string number(Random& r) {
  int digits = r.chance(150) ? 4 : 1 + r.below(3);
  int value = 1 + r.below(digits == 1 ? 9 : digits == 2 ? 99 : digits == 3 ? 999 : 9999);
  return std::to_string(value);
}

// The limits on form are cumulative thousandths: 0 to 399 leaves the bare word, 400 to 649 adds a
// space and a number, and so on. A new form must take its share from a neighbour.
std::string name(Random& r) {
  std::string n = word(r, true);
  int form = r.below(1000);
  if (form < 400) {
  } else if (form < 650) {
    n += ' ' + number(r);
  } else if (form < 750) {
    n += '-' + number(r);
  } else if (form < 830) {
    n += ' ' + word(r, false);
  } else if (form < 880) {
    n += '/' + word(r, true);
  } else if (form < 920) {
    n += ' ' + word(r, false) + " " + number(r);
  } else if (form < 950) {
    n += ' ' + word(r, false) + " " + word(r, false) + " " + number(r);
  } else if (form < 960) {
    n += ' ' + word(r, false) + " " + word(r, false) + " " + word(r, false) + " " + number(r);
  } else if (form < 975) {
    n += ' ' + std::string(kRoman[r.below(10)]);
  } else if (form < 999) {
    // Keeps two letters and adds a number from 1000 to 9999, as in "BA 4821". word gives at least
    // three letters, so two are there to take.
    n = n.substr(0, 2) + " " + std::to_string(1000 + r.below(9000));
  } else {
    n += ", SEL. " + number(r);  // a name the file must quote
  }
  // The cut at 40 characters can fall just behind a space, which the next loop removes.
  if (n.size() > 40) n.resize(40);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// --- origins ---

// Lines per country of origin; the rest of the 8479 go to Hungary. Countries not named here
// (Bolivia, Cyprus, Estonia, Guatemala, Latvia, Libya, Paraguay, Yemen, ...) have none.
const std::map<std::string, int> kOriginCounts = {
    {"Italy", 640},         {"U.S.A.", 610},     {"Australia", 520}, {"France", 480},
    {"Russia", 430},        {"Canada", 380},     {"Germany", 340},   {"Spain", 330},
    {"Argentina", 290},     {"China", 290},      {"U.K.", 280},      {"Mexico", 240},
    {"CIMMYT", 230},        {"Romania", 190},    {"Bulgaria", 150},  {"Poland", 150},
    {"Ukraine", 140},       {"Turkey", 140},     {"Algeria", 130},   {"Iran", 120},
    {"Japan", 110},         {"India", 100},      {"Portugal", 95},   {"Austria", 88},
    {"Czech Republic", 87}, {"Yugoslavia", 80},  {"Syria", 70},      {"Greece", 65},
    {"Sweden", 60},         {"Netherlands", 55}, {"Finland", 50},    {"Chile", 48},
    {"Brazil", 45},         {"Egypt", 40},       {"Morocco", 38},    {"Tunesia", 35},
    {"Ethiopia", 32},       {"Afghanistan", 30}, {"Pakistan", 30},   {"Denmark", 28},
    {"Kazakhstan", 26},     {"Israel", 25},      {"Belgium", 24},    {"Slovak Republic", 22},
    {"New Zealand", 20},    {"Switzerland", 18}, {"Norway", 16},     {"Iraq", 15},
    {"Georgia", 14},        {"Azerbaijan", 12},  {"Slovenia", 11},   {"Korea", 10},
    {"South Africa", 10},   {"Uzbekistan", 9},   {"Colombia", 8},    {"Litvania", 7},
    {"Croatia", 5},         {"Jordan", 5},       {"Armenia", 4},     {"Uruguay", 4},
    {"Nepal", 3},           {"Peru", 3},         {"Macedonia", 3},   {"Kenya", 2},
    {"Lebanon", 2},         {"Tajikistan", 2},   {"Ecuador", 1},     {"Kyrgyzstan", 1},
};

// Deals each country its count, fills up with Hungary and shuffles. The counts add up to 7548, so
// Hungary gets 931 lines if refs holds every country named, and more if one is absent.
std::vector<std::string> origins(const ReferenceData& refs, Random& r) {
  std::vector<std::string> list;
  std::set<std::string> dealt;
  for (int i = 1; i <= refs.countryCount(); ++i) {
    const std::string& country = refs.country(i);
    auto it = kOriginCounts.find(country);
    // A country listed twice in refs is dealt only once, or its lines would double.
    if (it == kOriginCounts.end() || !dealt.insert(country).second) continue;
    list.insert(list.end(), it->second, country);
  }
  while (list.size() < static_cast<std::size_t>(kRecords)) list.push_back("Hungary");
  // Changes nothing with the present counts; it cuts the list if they ever exceed kRecords.
  list.resize(kRecords);
  // Swaps each place, from the last down, with a random one at or before it. Without this, the
  // sorted names would meet their countries in blocks.
  for (int i = kRecords - 1; i > 0; --i) std::swap(list[i], list[r.below(i + 1)]);
  return list;
}

// --- alleles ---

// Weights of the common codes; every other code of a table weighs 3.
const std::map<std::string, int> kCommonCodes[7] = {
    {},
    {{"a", 300}, {"b", 420}, {"c", 360}},
    {{"a", 40},
     {"b", 260},
     {"c", 300},
     {"d", 40},
     {"e", 40},
     {"f", 50},
     {"h", 30},
     {"i", 150},
     {"u", 80},
     {"al", 40}},
    {{"a", 420}, {"d", 520}, {"b", 80}, {"c", 60}, {"e", 20}},
    {{"a", 150}, {"b", 200}, {"c", 250}, {"d", 150}, {"e", 150}, {"f", 80}},
    {{"a", 100}, {"b", 250}, {"c", 150}, {"d", 100}, {"g", 150}, {"h", 150}, {"i", 60}},
    {{"a", 200}, {"b", 120}, {"c", 300}, {"d", 40}, {"e", 30}},
};

// The codes of each locus in two forms: codes for draws by weight, distinct for even draws. Loci
// count from 1, so index 0 stays empty.
struct Catalogue {
  Weighted codes[7];
  std::vector<std::string> distinct[7];
};

Catalogue catalogue(const ReferenceData& refs) {
  Catalogue c;
  for (int locus = 1; locus <= 6; ++locus) {
    std::set<std::string> seen;
    for (int row = 1; row <= refs.rowCount(locus); ++row) {
      const std::string& code = refs.allele(locus, row, 1);
      if (!seen.insert(code).second) continue;  // a repeated code is one choice
      auto it = kCommonCodes[locus].find(code);
      // At locus 1 the code "b" weighs 420, while a code absent from kCommonCodes weighs 3 and so
      // turns up rarely.
      c.codes[locus].add(code, it == kCommonCodes[locus].end() ? 3 : it->second);
      c.distinct[locus].push_back(code);
    }
  }
  return c;
}

// Joins two or, in a fifth of cases, three different codes with "/". The locus needs at least
// three distinct codes, because the loop redraws until it has enough.
std::string alternatives(const Catalogue& c, int locus, Random& r) {
  const std::vector<std::string>& codes = c.distinct[locus];
  int count = r.chance(800) ? 2 : 3;
  std::vector<std::string> chosen;
  while (static_cast<int>(chosen.size()) < count) {
    // Three draws in ten ignore the weights, which gives rare codes a better chance here than in
    // single-code fields.
    std::string code = r.chance(700) ? c.codes[locus].pick(r) : codes[r.below(codes.size())];
    bool repeated = false;
    for (const std::string& s : chosen) repeated = repeated || s == code;
    if (!repeated) chosen.push_back(code);
  }
  std::string text = chosen[0];
  for (int i = 1; i < count; ++i) text += "/" + chosen[i];
  return text;
}

// Writes a count of tenths with one decimal: 85 gives "8.5" and 6500 gives "650.0". Zero, the mark
// of a missing value, stays a plain "0". The value must not be negative.
std::string tenths(int value) {
  if (value == 0) return "0";
  return std::to_string(value / 10) + "." + std::to_string(value % 10);
}

}  // namespace

// Draws names, then origins, then the fields of each record, all from one Random. refs must be
// loaded and hold at least seven different reference numbers, as a record can cite seven.
std::string sampleDatabase(const ReferenceData& refs) {
  Random r(0x56454e5452415348ULL);

  // The set drops repeated names and keeps the rest in byte order, so the loop runs until enough
  // different ones exist.
  std::set<std::string> names;
  while (names.size() < static_cast<std::size_t>(kRecords)) names.insert(name(r));
  std::vector<std::string> origin = origins(refs, r);
  Catalogue cat = catalogue(refs);
  std::vector<std::string> numbers;
  for (int e = 1; e <= refs.referenceCount(); ++e) numbers.push_back(refs.reference(e, 1));
  // The weights add up to 1000, so 6 percent of the records have no source and 1 percent have all
  // seven.
  const Weighted sourceCounts = weighted(
      {{"0", 60}, {"1", 450}, {"2", 250}, {"3", 120}, {"4", 60}, {"5", 30}, {"6", 20}, {"7", 10}});

  std::string out;
  out.reserve(kRecords * 96);
  int index = 0;
  for (const std::string& n : names) {
    if (n.find(',') != std::string::npos)
      out += "\"" + n + "\"";
    else
      out += n;
    out += "," + origin[index++];

    std::string alleles[7];
    bool durum = r.chance(60);
    // The 8 percent apply only to lines that are not durum, about 7.5 percent of all.
    bool translocation = !durum && r.chance(80);
    for (int locus = 1; locus <= 6; ++locus) {
      // The order of these branches matters: the fixed codes come first, so a durum line always
      // has "-" at loci 3 and 6, never an empty field. The rates for empty fields and alternatives
      // apply to what is left.
      if (durum && (locus == 3 || locus == 6))
        alleles[locus] = "-";
      else if (durum && locus == 1 && r.chance(700))
        alleles[locus] = "c";
      else if (translocation && locus == 5)
        alleles[locus] = "j";
      else if (r.chance(10))
        alleles[locus] = "";
      else if (r.chance(30))
        alleles[locus] = alternatives(cat, locus, r);
      else
        alleles[locus] = cat.codes[locus].pick(r);
      out += "," + alleles[locus];
    }

    int count = std::stoi(sourceCounts.pick(r));
    std::vector<std::string> sources;
    // Redraws until the sources differ from one another, so no record cites a number twice.
    while (static_cast<int>(sources.size()) < count) {
      const std::string& number = numbers[r.below(numbers.size())];
      bool repeated = false;
      for (const std::string& s : sources) repeated = repeated || s == number;
      if (!repeated) sources.push_back(number);
    }
    out += "," + std::to_string(count);
    // All seven slots are written whatever the count, with "0" in the unused ones: a count of 2
    // gives two numbers and five zeros. This keeps the columns behind them in place.
    for (int slot = 0; slot < 7; ++slot)
      out += "," + (slot < count ? sources[slot] : std::string("0"));

    // Both values are in tenths: rmax runs from 150.0 to 650.0 and ext from 8.0 to 45.0. They go
    // missing independently, so a record may have just one.
    int rmax = r.chance(120) ? 0 : 1500 + r.below(5001);
    int ext = r.chance(150) ? 0 : 80 + r.below(371);
    // Ends the record at 18 fields: name, origin, six alleles, the source count, seven sources and
    // these two values.
    out += "," + tenths(rmax) + "," + tenths(ext) + "\r\n";
  }
  return out;
}

}  // namespace ventrask::sample
