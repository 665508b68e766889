/*
 * Decides whether a record passes a query and turns passing records into CSV text, appended to a
 * string the caller owns. A caller tests a record against the filter, gets its score result from
 * the cache and hands both to the row writer, which makes a CsvWriter for that one row. Header and
 * rows are written by separate functions, so a column added, moved or removed in one must change
 * in the other too.
 */
#include "export/line_csv.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "data/locus.h"
#include "domain/line_match.h"
#include "export/csv_row.h"

namespace ventrask {

namespace {
constexpr int kSourceSlots = 7;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower takes only unsigned char values and EOF; a byte of 0x80 or above held in a signed
    // char would be negative.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

void appendInteger(std::string& out, int value) {
  // Sixteen bytes hold any 32-bit int, at most 11 characters as in -2147483648.
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

}  // namespace

// A condition that is not given is skipped, so a filter with none passes every record. A names set
// that is given but empty rejects every record.
bool LineFilter::matches(const LineRecord& record) const {
  if (namePrefix && !nameMatches(record.name, *namePrefix)) return false;
  if (anyAllele && !allelesMatch(record, alleles)) return false;
  if (country && !originMatches(record, *country)) return false;
  if (names && !names->contains(std::string(record.name))) return false;
  return true;
}

int locusNamed(std::string_view name) {
  for (int locus = 1; locus <= kLocusCount; ++locus) {
    if (sameIgnoringCase(name, locusName(locus))) return locus;
  }
  return 0;
}

// Seven significant digits, as the browser shows a single-precision value (printf's %.7g),
// without its leading blank. The shortest text that reads back as the value is the same
// text whenever it has seven significant digits or fewer and %.7g would not use an exponent,
// and it is much quicker to make, so it is tried first.
void appendSevenDigits(std::string& out, float value) {
  char text[64];
  const float magnitude = value < 0 ? -value : value;
  if (magnitude >= 1e-4f && magnitude < 1e7f) {
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    // Digits count from the first nonzero one: 0.05 has one, 100 has three. 0.12345678 has eight,
    // so it falls through to the general form and becomes 0.1234568.
    int significant = 0;
    bool leading = true;
    for (const char* c = text; c < end.ptr; ++c) {
      if (*c < '0' || *c > '9') continue;
      leading = leading && *c == '0';
      if (!leading) ++significant;
    }
    if (end.ec == std::errc() && significant <= 7) {
      out.append(text, end.ptr);
      return;
    }
  }
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7);
  out.append(text, end.ptr);
}

// The reference stays good as long as this object, since an unordered_map does not move its
// elements when it grows. Calls change key_ and known_ without a lock, so they must not overlap.
const PayneResult& PayneScores::of(const LineRecord& record) {
  key_.clear();
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    key_ += record.alleles[locus];
    // The zero byte ends each allele, so that "a", "bc" and "ab", "c" give different keys.
    key_ += '\0';
  }
  auto it = known_.find(key_);
  if (it == known_.end()) it = known_.emplace(key_, payneScore(record, refs_)).first;
  return it->second;
}

void appendCsvHeader(std::string& out) {
  CsvWriter csv(out);
  for (std::string_view column : {"position", "name", "origin"}) csv.field(column);
  for (int locus = 1; locus <= kLocusCount; ++locus) csv.field(locusName(locus));
  for (int locus = kGluA1; locus <= kGluD1; ++locus) {
    csv.field(std::string(locusName(locus)) + " subunits");
  }
  for (std::string_view column : {"Payne score", "rmax", "ext", "sources"}) csv.field(column);
  csv.endRow();
}

void appendCsvRow(std::string& out, int position, const LineRecord& record,
                  const PayneResult& payne) {
  CsvWriter csv(out);
  appendInteger(csv.plainField(), position);
  csv.windows1252Field(record.name);
  csv.windows1252Field(record.origin);
  for (int locus = 1; locus <= kLocusCount; ++locus) csv.windows1252Field(record.alleles[locus]);
  for (int locus = kGluA1; locus <= kGluD1; ++locus) csv.windows1252Field(payne.subunits[locus]);
  // plainField() writes the separator and returns out itself, so a value left out still leaves an
  // empty column. Each value must be appended before the next field starts.
  std::string& score = csv.plainField();
  if (payne.valid()) appendSevenDigits(score, payne.score);
  std::string& rmax = csv.plainField();
  if (record.rmax() > 0) appendSevenDigits(rmax, record.rmax());
  std::string& ext = csv.plainField();
  if (record.ext() > 0) appendSevenDigits(ext, record.ext());
  // Only the first sourceCount slots are sources, and there are seven slots whatever the
  // count claims.
  std::string& sources = csv.plainField();
  const int used = std::clamp<int>(record.sourceCount(), 0, kSourceSlots);
  for (int i = 1; i <= used; ++i) {
    if (i > 1) sources += ' ';
    appendInteger(sources, record.sourceRef(i));
  }
  csv.endRow();
}

}  // namespace ventrask
