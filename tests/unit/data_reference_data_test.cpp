/*
 * Pins the built-in reference tables: countries, numbered citations, six allele tables,
 * acknowledgements and the reference list of the about text. One test looks at the flat list of
 * embedded strings; the others go through ReferenceData, which is empty until load() has cut that
 * list into tables. Indexes start at 1, and a position outside a table reads as an empty string or
 * 0 instead of failing. Many expectations are exact counts or spellings, so a change to the
 * embedded data has to be matched here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/embedded_items.h"
#include "data/numeric_value.h"
#include "data/reference_data.h"

namespace ventrask {
namespace {

// GoogleTest builds a new fixture object for each test, so every TEST_F starts with its own
// freshly loaded tables.
class ReferenceDataTest : public ::testing::Test {
 protected:
  void SetUp() override { refs.load(); }
  ReferenceData refs;
};

// Uses plain TEST because the fixture would already have called load(). Look-ups must cope with
// tables that hold nothing yet.
TEST(ReferenceDataBeforeLoad, EveryTableIsEmpty) {
  ReferenceData refs;
  EXPECT_EQ(refs.countryCount(), 0);
  EXPECT_EQ(refs.country(1), "");
  EXPECT_EQ(refs.reference(1, 1), "");
  EXPECT_EQ(refs.rowCount(kGluA1), 0);
  EXPECT_EQ(refs.findAllele(kGluA1, "a"), 0);
  EXPECT_EQ(refs.acknowledgement(1), "");
  EXPECT_EQ(refs.aboutReferenceCount(), 0);
}

// The positions follow from the table sizes. Item 1 is the country count and items 2 to 81 are the
// names; 216 references of 3 fields start at 82, so the first allele table starts at 82 + 648 =
// 730. An allele row takes 6 items: 23 rows lead to 868, 85 more to 1378, and so on up to item
// 1725. Five acknowledgements follow, then the count 20 at 1731 and its 20 numbers, ending at
// 1751. One item added or lost shifts everything after it.
TEST(EmbeddedItems, LayoutOfTheList) {
  EXPECT_EQ(embeddedItemCount(), 1751);
  EXPECT_EQ(embeddedItem(1), "80");
  EXPECT_EQ(embeddedItem(2), "Afghanistan");
  EXPECT_EQ(embeddedItem(82), "1");  // number of reference entry 1
  EXPECT_EQ(embeddedItem(1731), "20");
  EXPECT_EQ(embeddedItem(1751), "219");
  EXPECT_EQ(embeddedItem(0), "");
  EXPECT_EQ(embeddedItem(1752), "");
  // Each allele table starts with its first code.
  EXPECT_EQ(embeddedItem(730), "a");
  EXPECT_EQ(embeddedItem(868), "a");
  EXPECT_EQ(embeddedItem(1378), "ah");
  EXPECT_EQ(embeddedItem(1516), "a");
  EXPECT_EQ(embeddedItem(1576), "a");
  EXPECT_EQ(embeddedItem(1654), "a");
  EXPECT_EQ(embeddedItem(1725), "110");  // Glu-D3 row 12, reference
}

TEST_F(ReferenceDataTest, Countries) {
  // The stored spellings, "Iran" twice (33 and 34), "Litvania", "Tunesia".
  const char* const names[] = {
      "Afghanistan",    "Algeria",
      "Argentina",      "Armenia",
      "Australia",      "Austria",
      "Azerbaijan",     "Belgium",
      "Bolivia",        "Brazil",
      "Bulgaria",       "Canada",
      "Chile",          "China",
      "CIMMYT",         "Colombia",
      "Croatia",        "Cyprus",
      "Czech Republic", "Denmark",
      "Ecuador",        "Egypt",
      "Estonia",        "Ethiopia",
      "Finland",        "France",
      "Georgia",        "Germany",
      "Greece",         "Guatemala",
      "Hungary",        "India",
      "Iran",           "Iran",
      "Iraq",           "Israel",
      "Italy",          "Japan",
      "Jordan",         "Kazakhstan",
      "Kenya",          "Korea",
      "Kyrgyzstan",     "Latvia",
      "Lebanon",        "Libya",
      "Litvania",       "Macedonia",
      "Mexico",         "Morocco",
      "Nepal",          "Netherlands",
      "New Zealand",    "Norway",
      "Pakistan",       "Paraguay",
      "Peru",           "Poland",
      "Portugal",       "Romania",
      "Russia",         "Slovak Republic",
      "Slovenia",       "South Africa",
      "Spain",          "Sweden",
      "Switzerland",    "Syria",
      "Tajikistan",     "Tunesia",
      "Turkey",         "Turkmenistan",
      "U.K.",           "U.S.A.",
      "Ukraine",        "Uruguay",
      "Uzbekistan",     "Yemen",
      "Yugoslavia",     "Zimbabwe",
  };
  // Has to stop the test on a mismatch, since the loop below reads names[0] to names[79].
  ASSERT_EQ(std::size(names), 80u);
  EXPECT_EQ(refs.countryCount(), 80);
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(refs.country(i), names[i - 1]) << i;
  for (int i : {0, 81, 100, 101, -1}) EXPECT_EQ(refs.country(i), "") << i;
}

// A reference has two numbers: its entry, which is its position in the table, and the printed
// number in field 1. They differ, as entry 212 holds number 219, and the find functions turn the
// printed number into the entry, with 0 for not found.
TEST_F(ReferenceDataTest, ReferenceNumbersAndLookUp) {
  EXPECT_EQ(refs.referenceCount(), 216);
  EXPECT_EQ(refs.referenceCapacity(), 300);
  EXPECT_EQ(refs.reference(1, 1), "1");
  EXPECT_EQ(refs.reference(212, 1), "219");
  EXPECT_EQ(refs.reference(216, 1), "205");
  // Covers the unused entries 217 to 300 and also 301, one past the capacity; both kinds read as
  // empty.
  for (int entry = 217; entry <= 301; ++entry)
    for (int field = 1; field <= 3; ++field) EXPECT_EQ(refs.reference(entry, field), "");
  EXPECT_EQ(refs.reference(1, 0), "");
  EXPECT_EQ(refs.reference(1, 4), "");

  EXPECT_EQ(refs.findReference(219), 212);
  EXPECT_EQ(refs.findReferenceText("219"), 212);
  for (int missing : {32, 36, 118, 0, 220, -1}) {
    EXPECT_EQ(refs.findReference(missing), 0) << missing;
    EXPECT_EQ(refs.findReferenceText(std::to_string(missing)), 0) << missing;
  }
  // Unused entries also read as "" in field 1, yet an empty text must not match one of them.
  EXPECT_EQ(refs.findReferenceText(""), 0);
  EXPECT_EQ(refs.findReferenceText("77 "), 0);  // text form compares every byte

  std::set<int> numbers;
  for (int n = 1; n <= 219; ++n) {
    // Numbers 32, 36 and 118 are not in the table, which leaves 219 - 3 = 216, the number of
    // entries.
    if (n == 32 || n == 36 || n == 118) continue;
    int entry = refs.findReference(n);
    ASSERT_NE(entry, 0) << n;
    EXPECT_EQ(refs.findReferenceText(std::to_string(n)), entry) << n;
    numbers.insert(entry);
  }
  // 216 different entries for 216 numbers means that no two numbers share an entry and no entry is
  // left out.
  EXPECT_EQ(numbers.size(), 216u);
  // Numbers 206 and up stand among the others, not at the end.
  EXPECT_LT(refs.findReference(206), 200);
}

// The two upper limits and the exact count of citations with 200 or more characters catch a text
// that was cut, joined or moved to another field.
TEST_F(ReferenceDataTest, CitationShapes) {
  int long_ = 0;
  for (int entry = 1; entry <= 216; ++entry) {
    const std::string& number = refs.reference(entry, 1);
    const std::string& brief = refs.reference(entry, 2);
    const std::string& full = refs.reference(entry, 3);
    EXPECT_LE(brief.size(), 173u) << entry;
    EXPECT_LE(full.size(), 249u) << entry;
    if (full.size() >= 200) ++long_;
    EXPECT_FALSE(number.empty() || brief.empty() || full.empty()) << entry;
  }
  EXPECT_EQ(long_, 44);
}

TEST_F(ReferenceDataTest, AlleleTableShapes) {
  // Index 0 is a filler, so that a locus from 1 to 6 can be used directly as the index.
  const int counts[] = {0, 23, 85, 23, 10, 13, 12};
  const int capacities[] = {0, 25, 100, 25, 15, 15, 15};
  for (int locus = 1; locus <= 6; ++locus) {
    EXPECT_EQ(refs.rowCount(locus), counts[locus]);
    EXPECT_EQ(refs.rowCapacity(locus), capacities[locus]);
    // Goes one row past the capacity, so filled rows, spare rows and the first row out of range
    // are all read.
    for (int row = 1; row <= capacities[locus] + 1; ++row) {
      // Field 5 reads as empty in every row of every table, although each row takes six items in
      // the embedded list.
      EXPECT_EQ(refs.allele(locus, row, 5), "");
      if (row > counts[locus]) {
        for (int field = 1; field <= 6; ++field) EXPECT_EQ(refs.allele(locus, row, field), "");
      } else {
        EXPECT_NE(refs.allele(locus, row, 1), "") << locus << " " << row;
      }
      // From kGluA3 on, the tables fill only the code, the text in field 4 and the reference in
      // field 6.
      if (row <= counts[locus] && locus >= kGluA3) {
        EXPECT_EQ(refs.allele(locus, row, 2), "");
        EXPECT_EQ(refs.allele(locus, row, 3), "");
      }
      // Every reference a row names exists (one Glu-B3 row names none).
      const std::string& ref = refs.allele(locus, row, 6);
      // Also skips the spare rows, whose reference field is empty.
      if (!ref.empty()) {
        EXPECT_NE(refs.findReferenceText(ref), 0) << ref;
      }
    }
  }
  EXPECT_EQ(refs.rowCount(0), 0);
  EXPECT_EQ(refs.rowCount(7), 0);
  EXPECT_EQ(refs.allele(0, 1, 1), "");
  EXPECT_EQ(refs.allele(kGluA1, 1, 7), "");
}

// Odd spellings such as "(Italy0", "(U.S.A>)", "NewZealand" and doubled blanks are expected on
// purpose: the texts must come out exactly as they are stored, so tidying one of them breaks this
// test.
TEST_F(ReferenceDataTest, AlleleTextsAsStored) {
  struct Case {
    int locus, row, field;
    const char* text;
  } cases[] = {
      {kGluA1, 1, 4, "KUKRI (Australia)"},
      {kGluA1, 2, 4, "CHEYENNE  (U.S.A.)"},
      {kGluA1, 4, 4, "AOTEA (NewZealand)"},
      {kGluA1, 23, 1, "IV"},
      {kGluA1, 4, 2, ""},
      {kGluA1, 4, 3, "-1"},
      {kGluB1, 15, 2, "23 +18"},
      {kGluB1, 24, 4, "GARIBALDINO (Italy0"},
      {kGluB1, 27, 2, "n7*+8ll"},
      {kGluB1, 32, 1, "N-1"},
      {kGluB1, 32, 2, "7OE+72970"},
      {kGluB1, 79, 1, "N-52"},
      {kGluB1, 80, 1, "N-52"},
      {kGluB1, 80, 2, "84377+75054"},
      {kGluB1, 85, 1, "N-57"},
      {kGluB1, 85, 4, "FRITAS (Algeria)"},
      {kGluB1, 85, 6, "28"},
      {kGluD1, 1, 1, "ah"},
      {kGluD1, 4, 4, "ALTAR 84/AE.SQUA... (CIMMYT)"},
      {kGluD1, 23, 4, "COKER 68 15 (U.S.A)"},
      {kGluB3, 8, 4, "THATCHER (U.S.A>)"},
      {kGluB3, 9, 6, ""},
      {kGluB3, 13, 4, "AS1679  (China)"},
      {kGluD3, 12, 4, "AS1585"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refs.allele(c.locus, c.row, c.field), c.text) << c.locus << " " << c.row;
  // Rows 32 to 84 are the block of "N-" codes that share one reference. Row 85 also has such a
  // code but names reference 28, so the loop stops before it.
  for (int row = 32; row <= 84; ++row) {
    EXPECT_EQ(refs.allele(kGluB1, row, 3), "-1");
    EXPECT_EQ(refs.allele(kGluB1, row, 6), "207");
    EXPECT_NE(refs.allele(kGluB1, row, 4), "");
  }
}

TEST_F(ReferenceDataTest, AlleleCodesInStoredOrder) {
  // Every code of every table, blank-separated, repeats included ("ag", "N-52", "b").
  const char* const codes[] = {
      "",
      "a b c d e f g h i j k m n o p q r s t u w x IV",
      "a b c d e f g h i j k l n o p r s u w x y z aa ae ag ag ah aj al an aq N-1 N-2 N-3 "
      "N-4 N-5 N-6 N-8 N-9 N-10 N-11 N-12 N-14 N-15 N-16 N-17 N-18 N-19 N-20 N-21 N-22 "
      "N-23 N-24 N-25 N-26 N-27 N-28 N-29 N-30 N-31 N-32 N-33 N-35 N-36 N-37 N-38 N-39 "
      "N-40 N-41 N-42 N-43 N-44 N-45 N-46 N-47 N-48 N-49 N-50 N-52 N-52 N-53 N-54 N-55 "
      "N-56 N-57",
      "ah a b ag aj al b c d e f g h i j k l m n nx q s u",
      "a b c d e f g h j k",
      "a b c d e f g h i j l m s",
      "a b c d e f g i j k l m",
  };
  // Joining a whole column into one string checks the number of rows, their order and the repeated
  // codes in a single comparison.
  for (int locus = 1; locus <= 6; ++locus) {
    std::string stored;
    for (int row = 1; row <= refs.rowCount(locus); ++row)
      stored += (row > 1 ? " " : "") + refs.allele(locus, row, 1);
    EXPECT_EQ(stored, codes[locus]) << locusName(locus);
  }
}

// Where a code is stored twice the lower row wins: "ag" stands in rows 25 and 26 of kGluB1 and
// gives 25. The second row can be reached only by its row number.
TEST_F(ReferenceDataTest, FindAlleleTakesTheFirstRow) {
  EXPECT_EQ(refs.findAllele(kGluD1, "b"), 3);
  EXPECT_EQ(refs.findAllele(kGluB1, "ag"), 25);
  EXPECT_EQ(refs.allele(kGluB1, 25, 2), "null");
  EXPECT_EQ(refs.findAllele(kGluB1, "N-52"), 79);
  EXPECT_EQ(refs.findAllele(kGluA1, "IV"), 23);
  EXPECT_EQ(refs.findAllele(kGluA1, "A"), 0);  // case-sensitive
  EXPECT_EQ(refs.findAllele(kGluA1, ""), 0);
  // A combined field is not taken apart here; a caller has to split it at the slash and look up
  // each code.
  EXPECT_EQ(refs.findAllele(kGluA1, "a/b"), 0);
  EXPECT_EQ(refs.findAllele(kGluD3, "h"), 0);
  EXPECT_EQ(refs.findAllele(0, "a"), 0);
}

TEST_F(ReferenceDataTest, AcknowledgementsAndAboutReferences) {
  const std::size_t lengths[] = {0, 132, 129, 135, 130, 49};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(refs.acknowledgement(i).size(), lengths[i]) << i;
  EXPECT_EQ(refs.acknowledgement(0), "");
  EXPECT_EQ(refs.acknowledgement(6), "");

  // These are printed reference numbers, not entries, so each must go through findReference before
  // its citation can be read.
  const int expected[] = {23,  212, 213, 208, 35,  214, 215, 209, 210, 75,
                          216, 76,  87,  217, 104, 108, 211, 218, 140, 219};
  EXPECT_EQ(refs.aboutReferenceCount(), 20);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(refs.aboutReference(i), expected[i - 1]);
    EXPECT_NE(refs.findReference(refs.aboutReference(i)), 0);
  }
  for (int i : {0, 21, 30, 31}) EXPECT_EQ(refs.aboutReference(i), 0);
}

}  // namespace
}  // namespace ventrask
