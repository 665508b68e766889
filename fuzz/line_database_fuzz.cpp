// Fuzzes the kincs.csv reader with the input as the file: a pass, then a fetch of a position
// named by the input's first byte, which must give the very record the pass read there (every
// pass starts afresh from the first byte). A record that has data left takes at least one byte
// of it, so the pass stops a little after the input's size in records: from there on every
// record reads as empty, the same way up to RecordCount.
#include <algorithm>
#include <cstdlib>

#include "data/line_database.h"
#include "fuzz_files.h"

namespace {

// The same field texts give the same numbers.
bool sameRecord(const ventrask::LineRecord& a, const ventrask::LineRecord& b) {
  return a.name == b.name && a.origin == b.origin && a.alleles == b.alleles &&
         a.sourceCountText == b.sourceCountText && a.sourceRefTexts == b.sourceRefTexts &&
         a.rmaxText == b.rmaxText && a.extText == b.extText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  LineDatabase db(fuzz::writeInput("kincs.csv", data, size));
  LineRecord record;
  LineRecordCopy atProbe;  // a read record lasts only until the next read
  const int records = static_cast<int>(std::min<std::size_t>(kRecordCount, size + 8));
  const int probe = std::min(records, size > 0 ? 1 + data[0] % 64 : 1);
  db.open();
  for (int i = 1; i <= records; ++i) {
    db.next(record);
    if (i == probe) atProbe.assign(record);
  }
  db.close();
  LineRecord fetched;
  db.fetch(probe, fetched);
  if (!sameRecord(fetched, atProbe)) std::abort();
  // Position 0 reads nothing.
  db.fetch(0, fetched);
  if (!sameRecord(fetched, atProbe)) std::abort();
  return 0;
}
