// ReferenceData: the tables built into the program (countries, bibliography, the six allele
// catalogues, acknowledgement lines, about-page reference numbers), with their capacities.
// All accessors are 1-based; an index outside a table's capacity reads as an empty text / 0.
#pragma once

#include <string>
#include <string_view>

#include "data/locus.h"

namespace ventrask {

class ReferenceData {
 public:
  ReferenceData();
  // Fills every table from the embedded data (start-up).
  void load();

  int countryCount() const;
  const std::string& country(int i) const;  // 1..100

  int referenceCount() const;                          // 216
  int referenceCapacity() const { return 300; }
  const std::string& reference(int entry, int field) const;  // entry 1..300, field 1..3
  // First entry (from 1) whose number field has that numeric value / that exact text; 0 if none.
  int findReference(double number) const;
  int findReferenceText(std::string_view numberText) const;

  int rowCount(int locus) const;     // 23, 85, 23, 10, 13, 12
  int rowCapacity(int locus) const;  // 25, 100, 25, 15, 15, 15
  const std::string& allele(int locus, int row, int field) const;  // field 1..6
  // First row (from 1) whose code is exactly code; 0 if none.
  int findAllele(int locus, std::string_view code) const;

  const std::string& acknowledgement(int i) const;  // 1..5

  int aboutReferenceCount() const;  // 20
  int aboutReference(int i) const;  // 1..30

  struct Tables;

 private:
  const Tables* t_;
};

}  // namespace ventrask
