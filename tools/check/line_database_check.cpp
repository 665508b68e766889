/*
 * Checks the layout of kincs.csv and then the contents of its records. checkLineDatabase takes
 * line shapes and record spans from the bytes already read, and walks the same file through
 * LineDatabase for the parsed values; the record number ties the two together. RecordCheck judges
 * the records that checkLayout found to be read as written, using the raw number texts where
 * parsing would hide what the file says. It carries names over from record to record, so records
 * must reach it in file order.
 */
#include "line_database_check.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/line_database.h"
#include "data/locus.h"
#include "data/numeric_value.h"
#include "layout_check.h"
#include "shown_text.h"

namespace ventrask {
namespace {

constexpr int kTextFields = kLineDatabaseFields.textFields;
constexpr int kNumberFields = kLineDatabaseFields.numberFields;
constexpr int kSourceSlots = 7;
constexpr int kMaxAlternatives = 5;
// Indices into RecordSpan::numberTexts.
constexpr int kSourceCountText = 0, kRmaxText = 8, kExtText = 9;

// Splits on every slash and keeps empty pieces: "11/12" gives two codes, "11/" gives "11" and an
// empty one, and an empty field gives one empty piece. The pieces are views into the caller's
// text, which must outlive them.
std::vector<std::string_view> alternatives(std::string_view field) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = field.find('/', start);
    parts.push_back(field.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

class RecordCheck {
 public:
  RecordCheck(const ReferenceData& refs, Findings& findings) : refs_(refs), findings_(findings) {}

  void check(int position, int line, const LineRecord& record, const RecordSpan& span) {
    line_ = line;
    checkName(position, record.name);
    checkOrigin(record.origin);
    for (int locus = 1; locus <= kLocusCount; ++locus) checkAllele(locus, record.alleles[locus]);
    checkSources(record, span.numberTexts[kSourceCountText]);
    checkPss("rmax", span.numberTexts[kRmaxText]);
    checkPss("ext", span.numberTexts[kExtText]);
  }

 private:
  void add(std::string kind, std::string message) {
    findings_.push_back({line_, std::move(message), std::move(kind)});
  }

  void checkName(int position, std::string_view name) {
    if (name.empty()) {
      add("empty name", "the name is empty");
      return;
    }
    // Compares with the name just before, not with the highest so far, so one misplaced name does
    // not drag in those after it: in A, C, B, D only B is reported. Equal names are not out of
    // order; the duplicate test below catches them.
    if (!previousName_.empty() && name < previousName_) {
      add("name order", "name " + shown(name) + " is out of alphabetical order: it comes after " +
          shown(previousName_) + " (record " + std::to_string(previousPosition_) + ")");
    }
    // Stored even for a name out of order, while an empty name has returned above and leaves the
    // earlier one in place.
    previousName_ = name;
    previousPosition_ = position;
    // try_emplace leaves an existing entry alone, so a third copy of a name also points to the
    // first checked record that has it.
    auto [first, inserted] = firstOfName_.try_emplace(std::string(name), FirstName{position, line_});
    if (!inserted) {
      add("duplicate name", "duplicate name " + shown(name) + ": record " + std::to_string(first->second.position) +
          " (line " + std::to_string(first->second.line) + ") has it too");
    }
  }

  // The match is exact while the search for the nearest ignores case, so an origin that differs
  // from a country only in case is still a finding, with a distance of 0 to that country.
  void checkOrigin(std::string_view origin) {
    for (int i = 1; i <= refs_.countryCount(); ++i) {
      if (refs_.country(i) == origin) return;
    }
    if (origin.empty()) {
      add("origin", "the origin is empty: the line belongs to no country of the list");
    } else {
      add("origin", "origin " + shown(origin) +
          " is not in the country list (nearest: " + shown(nearestCountry(origin, refs_)) + ")");
    }
  }

  void checkAllele(int locus, std::string_view field) {
    const std::string name(locusName(locus));
    // An empty field is an allele not determined; "-" marks an absent locus.
    if (field.empty() || field == "-") return;
    const std::vector<std::string_view> codes = alternatives(field);
    // Too many codes is a finding of its own and does not stop the lookup of each code below.
    if (codes.size() > kMaxAlternatives) {
      add("alternatives", name + " " + shown(field) + " has " + std::to_string(codes.size()) +
          " alternatives, more than " + std::to_string(kMaxAlternatives));
    }
    for (std::string_view code : codes) {
      if (refs_.findAllele(locus, code) != 0) continue;
      if (codes.size() == 1) {
        add("allele", name + " allele " + shown(code) + " is not in the " + name + " catalogue");
      } else {
        add("allele", name + " alternative " + shown(code) + " of " + shown(field) + " is not in the " +
            name + " catalogue");
      }
    }
  }

  void checkSources(const LineRecord& record, std::string_view countText) {
    if (!isNumberText(countText)) {
      add("source count", "sourceCount " + shown(countText) + " is not a number");
      return;
    }
    // LineDatabase holds the count to 0..7; the text shows what the file says.
    const int count = toInt16(numericValue(countText));
    if (count < 0 || count > kSourceSlots) {
      // Which slots were meant is unclear then; the count is the finding.
      add("source count", "sourceCount " + std::to_string(count) + " is outside 0 to 7");
      return;
    }
    // Only the slots that the count covers are looked up: with a count of 3, slots 4 to 7 are
    // ignored, and a count of 0 checks none.
    for (int slot = 1; slot <= record.sourceCount(); ++slot) {
      const int number = record.sourceRef(slot);
      if (refs_.findReference(number) == 0) {
        add("source number", "source " + std::to_string(slot) + " of " + std::to_string(record.sourceCount()) +
            ", number " + std::to_string(number) + ", has no bibliography entry");
      }
    }
  }

  void checkPss(std::string_view field, std::string_view text) {
    if (isNumberText(text)) return;
    const double value = numericValue(text);
    std::string reads =
        value > 0 ? "reads it as " + std::to_string(value) : "shows it as not available";
    if (value > 0) {
      // std::to_string writes six decimals: 0.350000 becomes 0.35, and 2.000000 becomes "2." and
      // then loses the point. The point stops the trimming, so the zero of a whole number such as
      // 10 stays.
      reads.erase(reads.find_last_not_of('0') + 1);
      if (reads.back() == '.') reads.pop_back();
    }
    add("PSS value", std::string(field) + " " + shown(text) + " is not a number: the browser " + reads);
  }

  struct FirstName {
    int position = 0;
    int line = 0;
  };

  const ReferenceData& refs_;
  Findings& findings_;
  int line_ = 0;
  std::string previousName_;
  int previousPosition_ = 0;
  std::unordered_map<std::string, FirstName> firstOfName_;
};

// Counts the single-character insertions, deletions and replacements that turn a into b, keeping
// one row of the table instead of all. Before pass i, row[j] holds the distance from the first i -
// 1 characters of a to the first j of b; diagonal saves the old row[j - 1], which the pass has
// already overwritten. "Japn" to "Japan" gives 1.
int editDistance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string nearestCountry(std::string_view origin, const ReferenceData& refs) {
  std::string best;
  int bestDistance = 0;
  for (int i = 1; i <= refs.countryCount(); ++i) {
    const int d = editDistance(origin, refs.country(i));
    // The first country is taken whatever its distance, as bestDistance means nothing until then;
    // with no countries the result is an empty string.
    if (best.empty() || d < bestDistance) {
      best = refs.country(i);
      bestDistance = d;
    }
  }
  return best;
}

FileCheck checkLineDatabase(const std::filesystem::path& file, const CheckedPart& part,
                            const ReferenceData& refs) {
  FileCheck result;
  const std::string_view bytes = part.bytes;
  const LineIndex lines(bytes);
  const FileShape shape(bytes, kTextFields + kNumberFields, kTextFields);
  const std::vector<RecordSpan> spans =
      readRecordSpans(bytes, kTextFields, kNumberFields, kRecordCount);
  result.records = static_cast<int>(spans.size());
  result.linesNeverRead = part.tailStart ? part.linesNeverRead : 0;
  const std::vector<bool> asWritten =
      checkLayout(part, shape, spans, lines, {kTextFields + kNumberFields, kRecordCount, "record"},
                  result.findings);

  RecordCheck records(refs, result.findings);
  LineDatabase db(file);
  LineRecord record;
  db.open();
  const int shown = static_cast<int>(asWritten.size()) - 1;
  for (int position = 1; position <= shown; ++position) {
    // Called for skipped records too: the database moves on by one record per call, so leaving one
    // out would pair the later records with the wrong spans.
    db.next(record);
    if (!asWritten[position]) continue;
    const RecordSpan& span = spans[position - 1];
    records.check(position, lines.lineOf(span.start), record, span);
  }
  db.close();
  // Merges the layout findings, added first, with those of the records; being stable, the sort
  // keeps the order of adding within a line.
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return result;
}

}  // namespace ventrask
