/*
 * Derives from a line snapshot the texts and lookups that the calls answer from, and keeps them
 * until the source hands out another snapshot. current() compares snapshot pointers and derives
 * anew only when they differ. One mutex guards the kept pointer and is held briefly; the other
 * lets a single thread derive while others that need the new data wait. The value masks must be
 * complete before the attribute objects are built, because those read them.
 */
#include "api/brapi_lines.h"

#include "api/brapi_mapping.h"
#include "api/germplasm_id.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

// The later members read from snapshot, not from the moved-from argument, so snapshot must be
// declared before them.
BrapiLines::BrapiLines(std::shared_ptr<const LineSnapshot> from)
    : snapshot(std::move(from)),
      records(snapshot->records),
      payne(snapshot->payne),
      lines(snapshot->lines) {}

BrapiLinesCache::BrapiLinesCache(std::shared_ptr<const LineSnapshotSource> source,
                                 std::string publicBase)
    : source_(std::move(source)), publicBase_(std::move(publicBase)) {}

std::shared_ptr<const BrapiLines> BrapiLinesCache::current() const {
  std::shared_ptr<const LineSnapshot> snapshot = source_->current();
  auto kept = [&]() -> std::shared_ptr<const BrapiLines> {
    std::lock_guard lock(pointerMutex_);
    return lines_ && lines_->snapshot == snapshot ? lines_ : nullptr;
  };
  if (auto now = kept()) return now;
  std::lock_guard deriving(deriveMutex_);
  // Another thread may have finished this snapshot while this one waited for deriveMutex_.
  if (auto now = kept()) return now;

  auto l = std::make_shared<BrapiLines>(snapshot);
  const std::size_t count = snapshot->records.size();
  l->names.reserve(count);
  for (const LineRecordCopy& record : snapshot->records)
    l->names.push_back(windows1252ToUtf8(record.view().name));
  l->ids.resize(count);
  std::unordered_map<std::string, int> recordsOfName;
  for (int position : snapshot->lines) {
    const std::string name(snapshot->records[position - 1].view().name);
    // Counts per name: the second line with the same name passes 2, so such lines are told apart
    // by their order in the snapshot.
    l->ids[position - 1] = brapi::stableGermplasmId(name, ++recordsOfName[name]);
    l->positionOfId.emplace(l->ids[position - 1], position);
  }
  l->germplasm.resize(count);
  l->valueMask.resize(count);
  for (int position : snapshot->lines) {
    const int i = position - 1;
    l->germplasm[i] = brapi::germplasmText(*l, position, refs(), countries_, publicBase_);
    // One bit per attribute, so 16 bits allow for at most 16 attributes.
    std::uint16_t mask = 0;
    for (int a = 0; a < brapi::kAttributeCount; ++a) {
      if (brapi::attributeValue(a, l->records[i], l->payne[i])) mask |= 1u << a;
    }
    l->valueMask[i] = mask;
  }
  for (int a = 0; a < brapi::kAttributeCount; ++a) {
    l->attributes.push_back(
        brapi::dumpJson(brapi::attributeObject(a, refs(), brapi::brapiRoot(publicBase_), *l)));
  }
  for (int a = 0; a < brapi::kAttributeCount; ++a) {
    l->attributes.push_back(
        brapi::dumpJson(brapi::attributeObject(a, refs(), brapi::brapiRoot(publicBase_), *l)));
  }
  std::lock_guard lock(pointerMutex_);
  lines_ = l;
  return l;
}

}  // namespace ventrask
