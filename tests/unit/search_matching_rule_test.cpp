// The allele search's matching rule: complete lines only, whole-text equality per named locus.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "screens/search/allele_search.h"

namespace ventrask {
namespace {

// Runs a table of line and selection pairs through matchesSelection. Two small builders turn plain
// six-element arrays into the program's own types, whose loci are numbered from 1, so element 0 of
// an array lands at locus 1. Each table row then needs only its texts and the expected verdict.
LineRecord lineWith(std::array<std::string, 6> alleles) {
  LineRecord record;
  record.name = "Line";
  for (int k = 1; k <= 6; ++k) record.alleles[k] = alleles[k - 1];
  return record;
}

// Uses the same shift as lineWith, so position k of both arrays in a case speaks of the same
// locus. An empty text leaves that locus unnamed.
AlleleSelection selecting(std::array<std::string, 6> names) {
  AlleleSelection selection;
  for (int k = 1; k <= 6; ++k) selection[k] = names[k - 1];
  return selection;
}

TEST(SearchMatchingRule, Table) {
  struct Case {
    const char* what;
    std::array<std::string, 6> line;
    std::array<std::string, 6> selection;
    bool hit;
  };
  // The base line with all six fields filled; cases that use it can miss only through the
  // selection, not through an incomplete line.
  const std::array<std::string, 6> full = {"a", "b", "d", "c", "b", "a"};
  // Completeness is judged apart from the names: with the fifth field empty the line misses even
  // though the named first locus matches, and it misses when nothing is named.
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
    // The description is printed on failure, since the arrays alone would not tell which rule
    // broke.
    EXPECT_EQ(matchesSelection(lineWith(c.line), selecting(c.selection)), c.hit) << c.what;
  }
}

}  // namespace
}  // namespace ventrask
