// LineRecord: one record of kincs.csv as the reader gives it, its eighteen fields as views of
// their texts and its numbers converted only when asked for, so that a pass pays only for the
// fields it looks at. A record read from a LineDatabase views the reader's buffer and is valid
// until that reader's next open() or next() ("every read overwrites the current record");
// whatever keeps a record longer keeps a LineRecordCopy, which owns its texts and gives the
// same record as a view of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventrask {

inline constexpr int kRecordSourceSlots = 7;

struct LineRecord {
  std::string_view name;
  std::string_view origin;
  std::array<std::string_view, 7> alleles;  // 1..6 by Locus
  // The numeric fields' texts as the field rules cut them.
  std::string_view sourceCountText;
  std::array<std::string_view, kRecordSourceSlots + 1> sourceRefTexts;  // 1..7
  std::string_view rmaxText;
  std::string_view extText;

  // 0..7; a count outside it reads as the nearer bound.
  std::int16_t sourceCount() const;
  // The reference number in slot 1..7 (saturated to 16 bits); 0 for any other slot.
  std::int16_t sourceRef(int slot) const;
  float rmax() const;
  float ext() const;
};

// The fields of a record in file order, for code that handles them all alike.
template <class Record, class Visit>
void forEachField(Record& record, Visit visit) {
  visit(record.name);
  visit(record.origin);
  for (int locus = 1; locus <= 6; ++locus) visit(record.alleles[locus]);
  visit(record.sourceCountText);
  for (int slot = 1; slot <= kRecordSourceSlots; ++slot) visit(record.sourceRefTexts[slot]);
  visit(record.rmaxText);
  visit(record.extText);
}

// A record that owns its texts (one string and the fields' offsets in it, so copies and moves
// need no fixing up). It converts to a LineRecord viewing it, valid while the copy lives
// unchanged; converting a temporary copy is refused, since the view would dangle at once.
class LineRecordCopy {
 public:
  static constexpr int kFieldCount = 18;

  LineRecordCopy() = default;
  explicit LineRecordCopy(const LineRecord& record) { assign(record); }

  // Copies the record's texts (the record may view this very copy), reusing the capacity.
  void assign(const LineRecord& record);

  LineRecord view() const&;
  LineRecord view() const&& = delete;
  operator LineRecord() const& { return view(); }
  operator LineRecord() const&& = delete;

 private:
  std::string bytes_;
  std::array<std::size_t, kFieldCount + 1> starts_{};
};

}  // namespace ventrask
