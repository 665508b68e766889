#include "api/brapi_lines.h"

#include "api/brapi_mapping.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

BrapiLines::BrapiLines(std::shared_ptr<const LineSnapshot> from)
    : snapshot(std::move(from)),
      records(snapshot->records),
      payne(snapshot->payne),
      lines(snapshot->lines) {}

BrapiLinesCache::BrapiLinesCache(std::shared_ptr<const LineSnapshotSource> source)
    : source_(std::move(source)) {}

std::shared_ptr<const BrapiLines> BrapiLinesCache::current() const {
  std::shared_ptr<const LineSnapshot> snapshot = source_->current();
  auto kept = [&]() -> std::shared_ptr<const BrapiLines> {
    std::lock_guard lock(pointerMutex_);
    return lines_ && lines_->snapshot == snapshot ? lines_ : nullptr;
  };
  if (auto now = kept()) return now;
  std::lock_guard deriving(deriveMutex_);
  if (auto now = kept()) return now;

  auto l = std::make_shared<BrapiLines>(snapshot);
  const std::size_t count = snapshot->records.size();
  l->names.reserve(count);
  for (const LineRecordCopy& record : snapshot->records)
    l->names.push_back(windows1252ToUtf8(record.view().name));
  l->germplasmHead.resize(count);
  l->germplasmTail.resize(count);
  l->valueMask.resize(count);
  for (int position : snapshot->lines) {
    const int i = position - 1;
    brapi::germplasmText(*l, position, refs(), countries_, l->germplasmHead[i],
                         l->germplasmTail[i]);
    std::uint16_t mask = 0;
    for (int a = 0; a < brapi::kAttributeCount; ++a) {
      if (brapi::attributeValue(a, l->records[i], l->payne[i])) mask |= 1u << a;
    }
    l->valueMask[i] = mask;
  }
  std::lock_guard lock(pointerMutex_);
  lines_ = l;
  return l;
}

}  // namespace ventrask
