// LineDatabase: open() opens the file (a missing or unreadable file, or anything but a
// regular file, gives no bytes, and a FIFO never blocks), next() cuts the next eighteen
// fields from the bytes a BlockReader brings in, block by block, as far as the records read
// need and no further: a record of plain fields wholly buffered is found in one sweep and
// its fields are views of the buffer; any other goes through the FieldScanner into texts the
// reader keeps until its next read. Nothing is copied or converted that the caller does not
// ask for (LineRecord converts its numbers when asked). close() closes the file and leaves
// the buffer the last record lies in, so that record stays valid until the next open(). Nothing
// survives a pass but the buffer's capacity, so repeated passes do not allocate. A pass reads at
// most RecordCount records; any further next() gives an empty record without touching the data.
#include "data/line_database.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/field_scanner.h"

namespace ventrask {

namespace {

// The fast path of next(): a record of plain fields, which is nearly every record of the
// file: eighteen fields ended by seventeen commas and a CR, no quote, tab, LF or Ctrl-Z among
// them, no blank in its numeric fields and none of those longer than the scanner's number
// limit. Such a record reads the same through the FieldScanner; anything else is left to it
// (a record with another control byte may be too). On success p is past the record and its
// line end.
constexpr int kFieldCount = 18;

bool isSeparatorByte(char c) {
  return c == ',' || c == '\r' || c == '"' || c == '\t' || c == '\n' || c == FieldScanner::kCtrlZ;
}

// The positions of the record's eighteen field ends, found byte group by byte group; false
// when a byte other than a comma or the final CR ends a field first, or the data ends before
// the CR. For the records the masks below do not take (near the end of the buffered bytes,
// longer than 128 bytes), with the checks on the numeric fields.
bool scanFieldEnds(const char* p, const char* end, const char* (&ends)[kFieldCount]) {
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
  if (!plain) return false;
  // A numeric field is cut at a blank and after 255 bytes: with no blank among the numbers
  // and none of them longer, each is the text between its commas, as the scanner reads it.
  for (const char* q = ends[7] + 1; q < ends[kFieldCount - 1]; ++q)
    if (*q == ' ') return false;
  for (int i = 8; i < kFieldCount; ++i)
    if (ends[i] - ends[i - 1] - 1 > static_cast<std::ptrdiff_t>(FieldScanner::kNumberFieldMax))
      return false;
  return true;
}

#if defined(__SSE2__)
// Bit masks of 64 bytes from p, one bit per byte: commas, blanks, and the other bytes that may
// end a field (a quote, or any byte below 32: CR, LF, tab and Ctrl-Z among them; other
// control bytes too, whose record then takes the general path, which reads them as text).
struct ByteMasks {
  std::uint64_t commas = 0, blanks = 0, others = 0;
};

inline ByteMasks masksOf64(const char* p) {
  ByteMasks m;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
    const __m128i other = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    auto bits = [](__m128i hit) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit)));
    };
    m.commas |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))) << (16 * i);
    m.blanks |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) << (16 * i);
    m.others |= bits(other) << (16 * i);
  }
  return m;
}

using Mask128 = unsigned __int128;

inline int lowestBit(std::uint64_t m) {
  return std::countr_zero(m);
}
inline int lowestBit(Mask128 m) {
  const auto low = static_cast<std::uint64_t>(m);
  return low ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<std::uint64_t>(m >> 64));
}

// The field ends of a record whose line end lies within the masks' bytes: plain when the
// first byte of the others is a CR, exactly seventeen commas come before it and no blank
// lies among the numeric fields (which are then shorter than the scanner's number limit).
template <class Mask>
bool maskFieldEnds(const char* p, Mask commas, Mask blanks, Mask others,
                   const char* (&ends)[kFieldCount]) {
  const int cr = lowestBit(others);
  if (p[cr] != '\r') return false;
  const Mask before = (Mask(1) << cr) - 1;
  Mask m = commas & before;
  // Seventeen lowest commas taken without a branch per comma; exactly seventeen when the
  // seventeenth was there and none is left.
  Mask beforeLast = 0;
  for (int i = 0; i < kFieldCount - 1; ++i) {
    beforeLast = m;
    ends[i] = p + lowestBit(m);
    m &= m - 1;
  }
  if (m != 0 || beforeLast == 0) return false;
  ends[kFieldCount - 1] = p + cr;
  const Mask numbers = before & ~((Mask(2) << (ends[7] - p)) - 1);
  return (blanks & numbers) == 0;
}
#endif

// The record's eighteen field ends, by the masks when its line end lies in the next 64 or 128
// bytes, else by scanning; false when the record is not plain.
bool findFieldEnds(const char* p, const char* end, const char* (&ends)[kFieldCount]) {
#if defined(__SSE2__)
  if (end - p >= 64) {
    const ByteMasks a = masksOf64(p);
    if (a.others) return maskFieldEnds(p, a.commas, a.blanks, a.others, ends);
    if (end - p >= 128) {
      const ByteMasks b = masksOf64(p + 64);
      auto join = [](std::uint64_t low, std::uint64_t high) {
        return static_cast<Mask128>(high) << 64 | low;
      };
      if (b.others)
        return maskFieldEnds(p, join(a.commas, b.commas), join(a.blanks, b.blanks),
                             join(a.others, b.others), ends);
    }
  }
#endif
  return scanFieldEnds(p, end, ends);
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
  record.name = textField(p, ends[0]);
  record.origin = textField(ends[0] + 1, ends[1]);
  for (int locus = 1; locus <= 6; ++locus)
    record.alleles[locus] = textField(ends[locus] + 1, ends[locus + 1]);
  auto number = [&](int field) {
    return std::string_view(ends[field - 1] + 1,
                            static_cast<std::size_t>(ends[field] - ends[field - 1] - 1));
  };
  record.sourceCountText = number(8);
  for (int slot = 1; slot <= kRecordSourceSlots; ++slot)
    record.sourceRefTexts[slot] = number(8 + slot);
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
      last_ = LastRecord::InBuffer;
      return;
    }
    last_ = LastRecord::InTexts;
    reader_.parse([&](FieldScanner& scanner) { readTexts(scanner, texts_); });
    int i = 0;
    forEachField(record,
                 [&](std::string_view& field) { field = texts_[static_cast<std::size_t>(i++)]; });
    return;
  }
  last_ = LastRecord::Empty;
  record = LineRecord{};
}

void LineDatabase::close() {
  reader_.close();
  // What grew for a huge record is kept only while the last record read lies in it.
  if (last_ != LastRecord::InBuffer) reader_.giveBackGrownBuffer();
  if (last_ != LastRecord::InTexts) {
    for (std::string& text : texts_)
      if (text.capacity() > BlockReader::kBlockSize) std::string().swap(text);
  }
  open_ = false;
}

void LineDatabase::fetch(int n, LineRecord& record) {
  if (n <= 0) return;
  open();
  for (int i = 1; i <= n && i <= kRecordCount + 1; ++i) next(record);
  close();
}

}  // namespace ventrask
