#include "data/line_record.h"

#include <algorithm>
#include <cfloat>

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

void LineRecordCopy::assign(const LineRecord& record) {
  // Built aside and moved in, so a record viewing this copy is read whole before it changes.
  std::size_t total = 0;
  forEachField(record, [&](std::string_view field) { total += field.size(); });
  std::string bytes;
  bytes.reserve(total);
  std::array<std::size_t, kFieldCount + 1> starts{};
  int i = 0;
  forEachField(record, [&](std::string_view field) {
    starts[static_cast<std::size_t>(i++)] = bytes.size();
    bytes += field;
  });
  starts[kFieldCount] = bytes.size();
  bytes_ = std::move(bytes);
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
