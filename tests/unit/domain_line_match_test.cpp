// The matching rules of the searches and the marks of one record: the allele selection
// (complete lines only, whole-text equality per named locus), the name prefix, the country,
// the 1B/1R and T.Durum marks.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/locus.h"
#include "domain/line_match.h"

namespace ventrask {
namespace {

// The record views the given texts, which must outlive it.
LineRecord lineWith(const std::array<std::string, 6>& alleles) {
  LineRecord record;
  record.name = "Line";
  // Slot 0 of the record's alleles is left as constructed: the loci count from 1, the array from
  // 0, so the second text given lands in alleles[2].
  for (int k = 1; k <= 6; ++k) record.alleles[k] = alleles[k - 1];
  return record;
}

// Same shift from 0-based names to slots 1 to 6, but the result holds its own strings, so it may
// be built from a temporary. An empty name leaves that locus open.
std::array<std::string, 7> selecting(std::array<std::string, 6> names) {
  std::array<std::string, 7> selection;
  for (int k = 1; k <= 6; ++k) selection[k] = names[k - 1];
  return selection;
}

TEST(AlleleMatch, CompleteLinesWholeTextPerNamedLocus) {
  struct Case {
    const char* what;
    std::array<std::string, 6> line;
    std::array<std::string, 6> selection;
    bool hit;
  };
  // No field is empty here, so a miss on this line can come only from the selection.
  const std::array<std::string, 6> full = {"a", "b", "d", "c", "b", "a"};
  // Completeness is tested apart from equality: with the fifth field empty, the selection "a"
  // still misses although the first locus agrees, and so does a selection naming nothing, which
  // hits the full line.
  const Case cases[] = {
      {"single code matches", full, {"a", "", "", "", "", ""}, true},
      {"single code differs", full, {"b", "", "", "", "", ""}, false},
      {"two loci both match", full, {"a", "", "d", "", "", ""}, true},
      {"two loci, one differs", full, {"a", "", "a", "", "", ""}, false},
      {"all six named", full, {"a", "b", "d", "c", "b", "a"}, true},
      {"empty Glu-B3 field is never a hit",
       {"a", "b", "d", "c", "", "a"},
       {"a", "", "", "", "", ""},
       false},
      {"empty field with no names", {"a", "b", "d", "c", "", "a"}, {"", "", "", "", "", ""}, false},
      {"no names: complete line", full, {"", "", "", "", "", ""}, true},
      {"case differs", full, {"A", "", "", "", "", ""}, false},
      {"blank counts", full, {"a ", "", "", "", "", ""}, false},
      {"no prefix match", {"a", "al", "d", "c", "b", "a"}, {"", "a", "", "", "", ""}, false},
      {"'/' field: one of its codes",
       {"a", "b/c", "d", "c", "b", "a"},
       {"", "b", "", "", "", ""},
       false},
      {"'/' field: the whole text",
       {"a", "b/c", "d", "c", "b", "a"},
       {"", "b/c", "", "", "", ""},
       true},
      {"'-' is a filled field", {"a", "b", "-", "c", "b", "-"}, {"", "", "-", "", "", ""}, true},
      {"'-' named, line has a code", full, {"", "", "-", "", "", ""}, false},
  };
  for (const Case& c : cases) {
    // The record's views point into c.line, which lives in the table for the whole loop.
    EXPECT_EQ(allelesMatch(lineWith(c.line), selecting(c.selection)), c.hit) << c.what;
  }
}

// The text must be the start of the name, so "ABCD" matches "ABC" but "AB" does not. An empty text
// matches even an empty name, and blanks and a trailing carriage return count as ordinary bytes.
TEST(NameMatch, PrefixByteForByteCaseSensitive) {
  const struct {
    const char* name;
    const char* text;
    bool matches;
  } cases[] = {{"ABC", "ABC", true},   {"ABCD", "ABC", true}, {"AB", "ABC", false},
               {"abc", "ABC", false},  {"Abc", "ABC", false}, {"ABc", "AB", true},
               {"", "", true},         {"", "A", false},      {" ABC", "ABC", false},
               {"ABC ", "ABC ", true}, {"A\x0d", "A", true}};
  for (const auto& c : cases) EXPECT_EQ(nameMatches(c.name, c.text), c.matches) << c.name;
}

// Unlike the name rule, a longer origin fails: "Hungaryx" does not match "Hungary". In the last
// row \xfc is one byte, since the r after it is no hex digit and ends the escape.
TEST(OriginMatch, ExactNameSameLengthAndBytes) {
  const struct {
    const char* origin;
    const char* country;
    bool matches;
  } cases[] = {{"Hungary", "Hungary", true},   {"Hungary ", "Hungary", false},
               {"hungary", "Hungary", false},  {"Hung", "Hungary", false},
               {"Hungaryx", "Hungary", false}, {"", "", true},
               {"", "Hungary", false},         {"T\xfcrkei", "T\xfcrkei", true}};
  for (const auto& c : cases) {
    LineRecord r;
    r.origin = c.origin;
    EXPECT_EQ(originMatches(r, c.country), c.matches) << c.origin << " / " << c.country;
  }
}

// The two marks are independent, and one row has both. The rye mark needs the whole field to be a
// lowercase "j", so "j/b" fails; durum needs "-" at both D loci, and empty fields do not count as
// "-".
TEST(LineMarks, RyeTranslocationAndDurum) {
  const struct {
    const char* b3;
    const char* d1;
    const char* d3;
    bool rye;
    bool durum;
  } cases[] = {
      {"j", "a", "a", true, false},  {"b", "a", "a", false, false}, {"J", "a", "a", false, false},
      {"j/b", "a", "a", false, false}, {"b", "-", "-", false, true}, {"j", "-", "-", true, true},
      {"b", "-", "a", false, false}, {"b", "a", "-", false, false}, {"b", "", "", false, false},
  };
  for (const auto& c : cases) {
    // Only three loci are filled, so neither mark depends on a complete line as the allele
    // selection does.
    LineRecord r;
    r.alleles[kGluB3] = c.b3;
    r.alleles[kGluD1] = c.d1;
    r.alleles[kGluD3] = c.d3;
    EXPECT_EQ(hasRyeTranslocation(r), c.rye) << c.b3;
    EXPECT_EQ(isDurum(r), c.durum) << c.d1 << " " << c.d3;
  }
}

}  // namespace
}  // namespace ventrask
