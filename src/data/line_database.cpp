// LineDatabase: open() reads the whole file into one buffer (a missing or unreadable file,
// or anything but a regular file, gives no bytes), next() parses the next eighteen fields
// from it with the FieldScanner, close() drops the bytes. Nothing survives a pass but the
// buffer's capacity, so repeated passes do not allocate. A pass reads at most RecordCount
// records; any further next() gives an empty record without touching the data.
#include "data/line_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "data/field_scanner.h"
#include "data/numeric_value.h"

namespace ventrask {

namespace {

constexpr int kSourceSlots = 7;

void readWholeFile(const std::filesystem::path& path, std::vector<char>& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(got);
  }
  std::fclose(file);
}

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
  readWholeFile(file_, bytes_);
  pos_ = 0;
  recordsRead_ = 0;
  open_ = true;
}

void LineDatabase::next(LineRecord& record) {
  const char* begin = nullptr;
  const char* end = nullptr;
  if (open_ && recordsRead_ < kRecordCount) {
    begin = bytes_.data() + pos_;
    end = bytes_.data() + bytes_.size();
    ++recordsRead_;
  }
  FieldScanner scanner(begin, end);
  scanner.readText(record.name);
  scanner.readText(record.origin);
  for (int locus = 1; locus <= 6; ++locus) scanner.readText(record.alleles[locus]);
  int count = readInt16(scanner);
  record.sourceCount = static_cast<std::int16_t>(std::clamp(count, 0, kSourceSlots));
  for (int slot = 1; slot <= kSourceSlots; ++slot)
    record.sourceRefs[slot] = readInt16(scanner);
  record.rmax = toSingle(numericValue(scanner.readNumberText()));
  record.ext = toSingle(numericValue(scanner.readNumberText()));
  if (begin) pos_ = static_cast<std::size_t>(scanner.position() - bytes_.data());
}

void LineDatabase::close() {
  bytes_.clear();
  pos_ = 0;
  open_ = false;
}

void LineDatabase::fetch(int n, LineRecord& record) {
  if (n <= 0) return;
  open();
  for (int i = 1; i <= n && i <= kRecordCount + 1; ++i) next(record);
  close();
}

}  // namespace ventrask
