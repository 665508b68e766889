// ReferenceData: load() copies the embedded item list into the tables once, in the order the
// list is laid out (country count and names, reference triples, the six allele catalogues
// row after row, acknowledgement lines, about-reference count and numbers). The filled
// tables are built on the first load and shared, read-only, afterwards; before load every
// table reads as empty.
#include "data/reference_data.h"

#include <array>
#include <vector>

#include "data/embedded_items.h"
#include "data/numeric_value.h"

namespace ventrask {

namespace {

constexpr int kCountryCapacity = 100;
constexpr int kReferenceCount = 216;
constexpr int kReferenceCapacity = 300;
constexpr int kAcknowledgementCount = 5;
constexpr int kAboutReferenceCapacity = 30;
// Indexed by locus from 1, with slot 0 unused. load() writes rows without a bounds check, so a
// count here must not exceed the capacity of the same locus in kRowCapacities.
constexpr std::array<int, kLocusCount + 1> kRowCounts = {0, 23, 85, 23, 10, 13, 12};
constexpr std::array<int, kLocusCount + 1> kRowCapacities = {0, 25, 100, 25, 15, 15, 15};

// One string with static lifetime, so the accessors can return a reference for an index out of
// range that stays valid.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

struct ReferenceData::Tables {
  using AlleleRow = std::array<std::string, 7>;  // fields 1..6

  int countryCount = 0;
  std::array<std::string, kCountryCapacity + 1> countries;
  int referenceCount = 0;
  std::array<std::array<std::string, 4>, kReferenceCapacity + 1> references;
  std::array<double, kReferenceCapacity + 1> referenceNumbers{};  // numeric value of field 1
  std::array<int, kLocusCount + 1> rowCounts{};
  std::array<std::vector<AlleleRow>, kLocusCount + 1> alleles;  // rows 0..capacity
  std::array<std::string, kAcknowledgementCount + 1> acknowledgements;
  int aboutReferenceCount = 0;
  std::array<std::int16_t, kAboutReferenceCapacity + 1> aboutReferences{};

  // Gives the catalogues their full capacity even before load, so allele() can index up to the
  // capacity in the empty tables as well.
  Tables() {
    for (int locus = 1; locus <= kLocusCount; ++locus)
      alleles[locus].resize(kRowCapacities[locus] + 1);
  }

  void load() {
    int item = 1;
    countryCount = toInt16(numericValue(embeddedItem(item)));
    for (int i = 1; i <= countryCount; ++i) {
      ++item;
      if (i <= kCountryCapacity) countries[i] = embeddedItem(item);
    }
    // Clamped after the loop, which steps over names past slot 100 without storing them and does
    // not run for a negative count.
    if (countryCount < 0) countryCount = 0;
    if (countryCount > kCountryCapacity) countryCount = kCountryCapacity;

    // The items are laid out for 80 countries: the references always start at item 82.
    referenceCount = kReferenceCount;
    // Three items make an entry: entry 1 takes items 82 to 84 and entry 216 takes 727 to 729.
    for (int i = 1; i <= kReferenceCount; ++i) {
      for (int j = 1; j <= 3; ++j) references[i][j] = embeddedItem(81 + 3 * (i - 1) + j);
      // Parsed once here so that findReference() compares doubles without reading the text again.
      referenceNumbers[i] = numericValue(references[i][1]);
    }

    // The last reference item; the increments below read from 730 on. The 166 catalogue rows of
    // six fields end at item 1725, the acknowledgements take 1726 to 1730 and the about-reference
    // count is item 1731, so changing a row count shifts what follows it.
    item = 729;
    for (int locus = 1; locus <= kLocusCount; ++locus) {
      rowCounts[locus] = kRowCounts[locus];
      for (int row = 1; row <= kRowCounts[locus]; ++row)
        for (int field = 1; field <= 6; ++field) alleles[locus][row][field] = embeddedItem(++item);
    }

    for (int i = 1; i <= kAcknowledgementCount; ++i) acknowledgements[i] = embeddedItem(++item);

    int count = toInt16(numericValue(embeddedItem(++item)));
    for (int i = 1; i <= count; ++i) {
      ++item;
      if (i <= kAboutReferenceCapacity)
        aboutReferences[i] = toInt16(numericValue(embeddedItem(item)));
    }
    // Limited to the 30 stored numbers, so a caller looping up to the count stays within the
    // filled slots.
    aboutReferenceCount = count < 0                         ? 0
                          : count > kAboutReferenceCapacity ? kAboutReferenceCapacity
                                                            : count;
  }
};

namespace {

const ReferenceData::Tables& emptyTables() {
  static const ReferenceData::Tables tables;
  return tables;
}

// The lambda runs on the first call; C++ makes other threads wait for a local static being
// initialised, so all objects share one filled copy.
const ReferenceData::Tables& loadedTables() {
  static const ReferenceData::Tables tables = [] {
    ReferenceData::Tables t;
    t.load();
    return t;
  }();
  return tables;
}

}  // namespace

ReferenceData::ReferenceData() : t_(&emptyTables()) {}

// Moves this object's pointer from the empty tables to the filled ones. A second call changes
// nothing, and an object that has not called load() goes on reading empty tables.
void ReferenceData::load() {
  t_ = &loadedTables();
}

int ReferenceData::countryCount() const {
  return t_->countryCount;
}

const std::string& ReferenceData::country(int i) const {
  return i >= 1 && i <= kCountryCapacity ? t_->countries[i] : emptyText();
}

int ReferenceData::referenceCount() const {
  return t_->referenceCount;
}

const std::string& ReferenceData::reference(int entry, int field) const {
  if (entry < 1 || entry > kReferenceCapacity || field < 1 || field > 3) return emptyText();
  return t_->references[entry][field];
}

// Compares doubles exactly and the first match wins. Texts such as "12" and "12.0" have the same
// value here but differ in findReferenceText().
int ReferenceData::findReference(double number) const {
  for (int i = 1; i <= t_->referenceCount; ++i)
    if (t_->referenceNumbers[i] == number) return i;
  return 0;
}

int ReferenceData::findReferenceText(std::string_view numberText) const {
  // An empty text names no reference, although the empty entries beyond the count hold one.
  for (int i = 1; i <= t_->referenceCount; ++i)
    if (t_->references[i][1] == numberText) return i;
  return 0;
}

int ReferenceData::rowCount(int locus) const {
  return locus >= 1 && locus <= kLocusCount ? t_->rowCounts[locus] : 0;
}

int ReferenceData::rowCapacity(int locus) const {
  return locus >= 1 && locus <= kLocusCount ? kRowCapacities[locus] : 0;
}

const std::string& ReferenceData::allele(int locus, int row, int field) const {
  if (locus < 1 || locus > kLocusCount || row < 1 || row > kRowCapacities[locus] || field < 1 ||
      field > 6)
    return emptyText();
  return t_->alleles[locus][row][field];
}

// Stops at the filled rows, so an empty code cannot match the spare ones: locus 4 fills 10 rows of
// 15.
int ReferenceData::findAllele(int locus, std::string_view code) const {
  if (locus < 1 || locus > kLocusCount) return 0;
  for (int row = 1; row <= t_->rowCounts[locus]; ++row)
    if (t_->alleles[locus][row][1] == code) return row;
  return 0;
}

const std::string& ReferenceData::acknowledgement(int i) const {
  return i >= 1 && i <= kAcknowledgementCount ? t_->acknowledgements[i] : emptyText();
}

int ReferenceData::aboutReferenceCount() const {
  return t_->aboutReferenceCount;
}

int ReferenceData::aboutReference(int i) const {
  return i >= 1 && i <= kAboutReferenceCapacity ? t_->aboutReferences[i] : 0;
}

}  // namespace ventrask
