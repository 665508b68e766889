#include "domain/line_snapshot.h"

#include "domain/empty_record.h"

#include <sys/stat.h>

#include <cstdio>

namespace ventrask {

FileKey fileKeyOf(const std::filesystem::path& file) {
  FileKey key;
  struct stat status;
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return key;
  key.size = static_cast<std::uintmax_t>(status.st_size);
  key.modifiedNs =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  key.inode = status.st_ino;
  key.device = status.st_dev;
  key.regular = true;
  return key;
}

LineSnapshotSource::LineSnapshotSource(std::filesystem::path dataDir) : file_(std::move(dataDir) / "kincs.csv") {
  refs_.load();
}

std::shared_ptr<const LineSnapshot> LineSnapshotSource::current() const {
  // One stat() per request; the pointer's lock is held only to copy it, and a changed file
  // is read under a second lock, once, while other requests for it wait.
  const FileKey key = fileKeyOf(file_);
  auto fresh = [&]() -> std::shared_ptr<const LineSnapshot> {
    std::lock_guard lock(pointerMutex_);
    return snapshot_ && snapshot_->key == key ? snapshot_ : nullptr;
  };
  if (auto now = fresh()) return now;
  std::lock_guard reading(readMutex_);
  if (auto now = fresh()) return now;
  std::shared_ptr<const LineSnapshot> now = read(key);
  std::lock_guard lock(pointerMutex_);
  snapshot_ = now;
  return now;
}

std::shared_ptr<const LineSnapshot> LineSnapshotSource::read(const FileKey& key) const {
  auto s = std::make_shared<LineSnapshot>();
  s->key = key;
  if (!key.regular) return s;
  std::FILE* file = std::fopen(file_.c_str(), "rb");
  if (!file) return s;
  std::fclose(file);
  s->readable = true;
  s->records.resize(kRecordCount);
  LineDatabase db(file_);
  db.open();
  LineRecord read;
  for (LineRecordCopy& record : s->records) {
    db.next(read);
    record.assign(read);
  }
  db.close();
  s->payne.reserve(kRecordCount);
  s->empty.reserve(kRecordCount);
  for (int position = 1; position <= kRecordCount; ++position) {
    const LineRecord record = s->records[position - 1];
    s->payne.push_back(payneScore(record, refs_));
    s->empty.push_back(isEmptyRecord(record));
    if (!s->empty.back()) s->lines.push_back(position);
  }
  return s;
}

}  // namespace ventrask
