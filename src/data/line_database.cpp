// LineDatabase: open() opens the file (a missing or unreadable file, or anything but a
// regular file, gives no bytes, and a FIFO never blocks), next() parses the next eighteen
// fields from the bytes a BlockReader brings in, block by block, as far as the records read
// need and no further (a record of plain fields wholly buffered in one sweep, any other with
// the FieldScanner); close() closes the file. Nothing survives a
// pass but the buffer's capacity, so repeated passes do not allocate. A pass reads at most
// RecordCount records; any further next() gives an empty record without touching the data.
#include "data/line_database.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The fast path of next(): a record of plain fields, which is nearly every record of the
// file: eighteen fields ended by seventeen commas and a CR, no quote, tab, LF or Ctrl-Z among
// them, its numbers plain digits (one to five, or up to fifteen with one decimal point for the
// last two) with no blank beside them. Such a record reads the same through the FieldScanner;
// anything else is left to it. On success p is past the record and its line end.
constexpr int kFieldCount = 18;

bool isSeparatorByte(char c) {
  return c == ',' || c == '\r' || c == '"' || c == '\t' || c == '\n' || c == FieldScanner::kCtrlZ;
}

// The positions of the record's eighteen field ends; false when a byte other than a comma or
// the final CR ends a field first, or the data ends before the CR.
bool findFieldEnds(const char* p, const char* end, const char* (&ends)[kFieldCount]) {
  int found = 0;
#if defined(__SSE2__)
  for (; end - p >= 16 && found < kFieldCount; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(FieldScanner::kCtrlZ))));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask && found < kFieldCount;
         mask &= mask - 1)
      ends[found++] = p + __builtin_ctz(mask);
  }
#endif
  for (; p < end && found < kFieldCount; ++p)
    if (isSeparatorByte(*p)) ends[found++] = p;
  if (found < kFieldCount) return false;
  bool plain = *ends[kFieldCount - 1] == '\r';
  for (int i = 0; i < kFieldCount - 1; ++i) plain &= *ends[i] == ',';
  return plain;
}

// One to five digits and nothing else.
bool plainInt(const char* p, const char* end, int& value) {
  const auto n = end - p;
  if (n < 1 || n > 5) return false;
  value = 0;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p - '0');
    if (d >= 10) return false;
    value = static_cast<int>(value * 10 + d);
  }
  return true;
}

// One to fifteen digits with at most one decimal point and nothing else: the value the
// general conversion gives (an exact integer over an exact power of ten).
bool plainDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (end - p < 1 || end - p > 16) return false;
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = -1;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p - '0');
    if (d < 10) {
      mantissa = mantissa * 10 + d;
      ++digits;
      if (fraction >= 0) ++fraction;
    } else if (*p == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  value = static_cast<double>(mantissa) / kPowersOfTen[fraction < 0 ? 0 : fraction];
  return true;
}

void assignText(std::string& out, const char* from, const char* to) {
  while (from < to && *from == ' ') ++from;  // blanks before a field are skipped
  const std::size_t n = static_cast<std::size_t>(to - from);
  // Fields keep their length from record to record more often than not (the alleles).
  if (out.size() == n)
    std::memcpy(out.data(), from, n);
  else
    out.assign(from, n);
}

bool readPlainRecord(const char*& p, const char* end, LineRecord& record) {
  const char* ends[kFieldCount];
  if (!findFieldEnds(p, end, ends)) return false;
  // The byte after the CR must be at hand too, so that the line end is read whole here; a
  // record whose CR ends the buffered bytes takes the general path.
  if (end - ends[kFieldCount - 1] < 2) return false;
  int counts[8];
  double decimals[2];
  for (int i = 0; i < 8; ++i)
    if (!plainInt(ends[7 + i] + 1, ends[8 + i], counts[i])) return false;
  for (int i = 0; i < 2; ++i)
    if (!plainDecimal(ends[15 + i] + 1, ends[16 + i], decimals[i])) return false;
  assignText(record.name, p, ends[0]);
  assignText(record.origin, ends[0] + 1, ends[1]);
  for (int locus = 1; locus <= 6; ++locus)
    assignText(record.alleles[locus], ends[locus] + 1, ends[locus + 1]);
  record.sourceCount = static_cast<std::int16_t>(std::clamp(counts[0], 0, kSourceSlots));
  for (int slot = 1; slot <= kSourceSlots; ++slot)
    record.sourceRefs[slot] = static_cast<std::int16_t>(std::min(counts[slot], 32767));
  record.rmax = static_cast<float>(decimals[0]);
  record.ext = static_cast<float>(decimals[1]);
  p = ends[kFieldCount - 1] + 1;
  if (p < end && *p == '\n') ++p;
  return true;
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
    const char* begin = reader_.data();
    const char* p = begin;
    if (readPlainRecord(p, begin + reader_.available(), record)) {
      reader_.skip(static_cast<std::size_t>(p - begin));
      return;
    }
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
