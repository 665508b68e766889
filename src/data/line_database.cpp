// LineDatabase: open() opens the file (a missing or unreadable file, or anything but a
// regular file, gives no bytes, and a FIFO never blocks), next() parses the next eighteen
// fields with the FieldScanner from the bytes a BlockReader brings in, block by block, as
// far as the records read need and no further; close() closes the file. Nothing survives a
// pass but the buffer's capacity, so repeated passes do not allocate. A pass reads at most
// RecordCount records; any further next() gives an empty record without touching the data.
#include "data/line_database.h"

#include <algorithm>
#include <cfloat>

#include "data/field_scanner.h"
#include "data/numeric_value.h"

namespace ventrask {

namespace {

constexpr int kSourceSlots = 7;

// An integer field: plain digits ended where the field rules end a number (nearly every
// field of the file) are converted on the spot; anything else takes the general conversion.
// Both give the same value, saturated to 16 bits.
std::int16_t readInt16(FieldScanner& scanner) {
  if (auto plain = scanner.readPlainDigits()) return static_cast<std::int16_t>(std::min(*plain, 32767));
  return toInt16(numericValue(scanner.readNumberText()));
}

float toSingle(double value) {
  // Converting a finite double beyond the float range is undefined; saturate instead.
  if (!(value <= FLT_MAX)) return value != value ? 0.0f : FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

LineDatabase::LineDatabase(std::filesystem::path file) : file_(std::move(file)) {}

void LineDatabase::open() {
  reader_.open(file_);
  recordsRead_ = 0;
  open_ = true;
}

namespace {

void readRecord(FieldScanner& scanner, LineRecord& record) {
  scanner.readText(record.name);
  scanner.readText(record.origin);
  for (int locus = 1; locus <= 6; ++locus) scanner.readText(record.alleles[locus]);
  int count = readInt16(scanner);
  record.sourceCount = static_cast<std::int16_t>(std::clamp(count, 0, kSourceSlots));
  for (int slot = 1; slot <= kSourceSlots; ++slot)
    record.sourceRefs[slot] = readInt16(scanner);
  record.rmax = toSingle(numericValue(scanner.readNumberText()));
  record.ext = toSingle(numericValue(scanner.readNumberText()));
}

}  // namespace

void LineDatabase::next(LineRecord& record) {
  if (open_ && recordsRead_ < kRecordCount) {
    ++recordsRead_;
    reader_.parse([&](FieldScanner& scanner) { readRecord(scanner, record); });
    return;
  }
  FieldScanner none;
  readRecord(none, record);
}

void LineDatabase::close() {
  reader_.close();
  open_ = false;
}

void LineDatabase::fetch(int n, LineRecord& record) {
  if (n <= 0) return;
  open();
  for (int i = 1; i <= n && i <= kRecordCount + 1; ++i) next(record);
  close();
}

}  // namespace ventrask
