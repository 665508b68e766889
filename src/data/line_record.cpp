/*
 * Turns a record's numeric texts into numbers on request and packs its eighteen fields into one
 * owned string. The getters parse again at each call and saturate what is out of range. assign()
 * joins the texts in forEachField order and notes where each starts; view() walks the same order
 * to cut them out again. Its views point into the copy's string, so a later assign() may
 * invalidate them.
 */
#include "data/line_record.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "data/numeric_value.h"

namespace ventrask {

namespace {

float toSingle(double value) {
  // Converting a finite double beyond the float range is undefined; saturate instead.
  if (!(value <= FLT_MAX)) return value != value ? 0.0f : FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

// Rounds before clamping, halves to even: "2.5" gives 2, "9" gives 7, "-3" gives 0.
std::int16_t LineRecord::sourceCount() const {
  return static_cast<std::int16_t>(
      std::clamp<int>(toInt16(numericValue(sourceCountText)), 0, kRecordSourceSlots));
}

std::int16_t LineRecord::sourceRef(int slot) const {
  if (slot < 1 || slot > kRecordSourceSlots) return 0;
  return toInt16(numericValue(sourceRefTexts[static_cast<std::size_t>(slot)]));
}

float LineRecord::rmax() const {
  return toSingle(numericValue(rmaxText));
}

float LineRecord::ext() const {
  return toSingle(numericValue(extText));
}

namespace {

// Compares addresses and lengths, not characters: equal text stored elsewhere counts as different.
bool sameView(const LineRecord& a, const LineRecord& b) {
  bool same = true;
  std::array<std::string_view, LineRecordCopy::kFieldCount> fields;
  int i = 0;
  forEachField(a, [&](std::string_view field) { fields[static_cast<std::size_t>(i++)] = field; });
  i = 0;
  forEachField(b, [&](std::string_view field) {
    const std::string_view other = fields[static_cast<std::size_t>(i++)];
    same &= field.data() == other.data() && field.size() == other.size();
  });
  return same;
}

}  // namespace

void LineRecordCopy::assign(const LineRecord& record) {
  if (sameView(record, view())) return;  // a copy of itself: nothing to do
  const auto from = reinterpret_cast<std::uintptr_t>(bytes_.data());
  const auto to = from + bytes_.size();
  bool viewsThis = false;
  std::size_t total = 0;
  forEachField(record, [&](std::string_view field) {
    total += field.size();
    const auto at = reinterpret_cast<std::uintptr_t>(field.data());
    // Empty fields contribute no bytes, so where they point does not matter.
    viewsThis |= !field.empty() && at >= from && at < to;
  });
  // In place (the string's capacity reused) unless the record views this copy: then built
  // aside and moved in, so the record is read whole before it changes.
  std::string aside;
  std::string& bytes = viewsThis ? aside : bytes_;
  bytes.clear();
  bytes.reserve(total);
  std::array<std::size_t, kFieldCount + 1> starts{};
  int i = 0;
  forEachField(record, [&](std::string_view field) {
    starts[static_cast<std::size_t>(i++)] = bytes.size();
    bytes += field;
  });
  // The closing offset gives the last field an end: lengths 2, 0, 3 start at 0, 2, 2 and close at
  // 5.
  starts[kFieldCount] = bytes.size();
  if (viewsThis) bytes_ = std::move(aside);
  starts_ = starts;
}

LineRecord LineRecordCopy::view() const& {
  LineRecord record;
  int i = 0;
  forEachField(record, [&](std::string_view& field) {
    const std::size_t from = starts_[static_cast<std::size_t>(i)];
    const std::size_t to = starts_[static_cast<std::size_t>(i + 1)];
    field = std::string_view(bytes_.data() + from, to - from);
    ++i;
  });
  return record;
}

}  // namespace ventrask
