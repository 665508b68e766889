// LineDatabase: open() opens the file (a missing or unreadable file, or anything but a
// regular file, gives no bytes, and a FIFO never blocks), next() cuts the next eighteen
// fields from the bytes a BlockReader brings in, block by block, as far as the records read
// need and no further: a record of plain fields wholly buffered is found in one sweep and
// its fields are views of the buffer; any other goes through the FieldScanner into texts the
// reader keeps until its next read. Nothing is copied or converted that the caller does not
// ask for (LineRecord converts its numbers when asked). close() closes the file and leaves
// the buffer, so the last record stays valid until the next open(). Nothing survives a pass
// but the buffer's capacity, so repeated passes do not allocate. A pass reads at most
// RecordCount records; any further next() gives an empty record without touching the data.
#include "data/line_database.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/field_scanner.h"

namespace ventrask {

namespace {

// The fast path of next(): a record of plain fields, which is nearly every record of the
// file: eighteen fields ended by seventeen commas and a CR, no quote, tab, LF or Ctrl-Z among
// them, no blank in its numeric fields and none of those longer than the scanner's number
// limit. Such a record reads the same through the FieldScanner; anything else is left to it.
// On success p is past the record and its line end.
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

// Blanks before a text field are skipped.
std::string_view textField(const char* from, const char* to) {
  while (from < to && *from == ' ') ++from;
  return std::string_view(from, static_cast<std::size_t>(to - from));
}

bool readPlainRecord(const char*& p, const char* end, LineRecord& record) {
  const char* ends[kFieldCount];
  if (!findFieldEnds(p, end, ends)) return false;
  // The byte after the CR must be at hand too, so that the line end is read whole here; a
  // record whose CR ends the buffered bytes takes the general path.
  if (end - ends[kFieldCount - 1] < 2) return false;
  // A numeric field is cut at a blank and after 255 bytes: with no blank among the numbers
  // and none of them longer, each is the text between its commas, as the scanner reads it.
  const char* numbers = ends[7] + 1;
  const char* numbersEnd = ends[kFieldCount - 1];
  const auto numbersSize = static_cast<std::size_t>(numbersEnd - numbers);
  if (std::memchr(numbers, ' ', numbersSize)) return false;
  if (numbersSize > FieldScanner::kNumberFieldMax) {
    for (int i = 8; i < kFieldCount; ++i)
      if (ends[i] - ends[i - 1] - 1 > static_cast<std::ptrdiff_t>(FieldScanner::kNumberFieldMax))
        return false;
  }
  record.name = textField(p, ends[0]);
  record.origin = textField(ends[0] + 1, ends[1]);
  for (int locus = 1; locus <= 6; ++locus)
    record.alleles[locus] = textField(ends[locus] + 1, ends[locus + 1]);
  auto number = [&](int field) {
    return std::string_view(ends[field - 1] + 1, static_cast<std::size_t>(ends[field] - ends[field - 1] - 1));
  };
  record.sourceCountText = number(8);
  for (int slot = 1; slot <= kRecordSourceSlots; ++slot) record.sourceRefTexts[slot] = number(8 + slot);
  record.rmaxText = number(16);
  record.extText = number(17);
  p = ends[kFieldCount - 1] + 1;
  if (p < end && *p == '\n') ++p;
  return true;
}

}  // namespace

LineDatabase::LineDatabase(std::filesystem::path file) : file_(std::move(file)) {}

void LineDatabase::open() {
  reader_.open(file_);
  recordsRead_ = 0;
  open_ = true;
}

namespace {

// The general path: every field through the FieldScanner, its text into texts.
void readTexts(FieldScanner& scanner, std::array<std::string, LineRecordCopy::kFieldCount>& texts) {
  for (int i = 0; i < 8; ++i) scanner.readText(texts[static_cast<std::size_t>(i)]);
  for (int i = 8; i < LineRecordCopy::kFieldCount; ++i)
    texts[static_cast<std::size_t>(i)].assign(scanner.readNumberText());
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
    reader_.parse([&](FieldScanner& scanner) { readTexts(scanner, texts_); });
    int i = 0;
    forEachField(record, [&](std::string_view& field) { field = texts_[static_cast<std::size_t>(i++)]; });
    return;
  }
  record = LineRecord{};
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
