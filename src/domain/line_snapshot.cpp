#include "domain/line_snapshot.h"

#include "domain/empty_record.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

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

long recordsInFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  long lines = 0;
  char last = '\n';
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p)));
         ++p)
      ++lines;
    last = buffer[n - 1];
  }
  std::fclose(file);
  return lines + (last != '\n' ? 1 : 0);
}

std::string recordCountWarning(long records) {
  if (records == kRecordCount || records < 0) return {};
  if (records == 0) return "kincs.csv holds no records";
  const std::string program = std::to_string(kRecordCount);
  if (records > kRecordCount)
    return "kincs.csv holds " + std::to_string(records) + " records; the first " + program +
           " are read, as the program reads them";
  return "kincs.csv holds " + std::to_string(records) + " records, fewer than the " + program +
         " the program reads";
}

std::string changingWarning(std::chrono::system_clock::time_point readAt) {
  const std::time_t t = std::chrono::system_clock::to_time_t(readAt);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &utc);
  return std::string("kincs.csv is changing; these answers come from the copy read at ") + clock +
         " UTC";
}

LineSnapshotSource::LineSnapshotSource(std::filesystem::path dataDir, Refresh refresh,
                                       std::chrono::milliseconds poll, OnNew onNew)
    : file_(std::move(dataDir) / "kincs.csv"), mode_(refresh), onNew_(std::move(onNew)) {
  refs_.load();
  if (mode_ == Refresh::InBackground) {
    this->refresh(fileKeyOf(file_));
    watcher_ = std::thread([this, poll] { watch(poll); });
  }
}

LineSnapshotSource::~LineSnapshotSource() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  watcher_.join();
}

void LineSnapshotSource::watch(std::chrono::milliseconds poll) {
  // A changed file is read once it has stayed the same for one poll: a copy being written
  // (as cp writes, a block at a time) is not taken half-way.
  FileKey seen = fileKeyOf(file_);
  std::unique_lock lock(stopMutex_);
  while (!stopCv_.wait_for(lock, poll, [this] { return stopping_; })) {
    lock.unlock();
    const FileKey now = fileKeyOf(file_);
    if (now == seen) refresh(now);
    seen = now;
    {
      // A file that moves on every poll is never read: the snapshot is older than it.
      std::lock_guard pointer(pointerMutex_);
      changing_ = !snapshot_ || snapshot_->key != now;
    }
    lock.lock();
  }
}

void LineSnapshotSource::refresh(const FileKey& key) const {
  std::lock_guard reading(readMutex_);
  {
    std::lock_guard lock(pointerMutex_);
    if (snapshot_ && snapshot_->key == key) {
      changing_ = false;  // back to the file that was read (a rename undone)
      return;
    }
    // A file seen changing while read is tried again only once it changes again.
    if (snapshot_ && key == unsettled_) return;
  }
  std::shared_ptr<const LineSnapshot> now = readSettled();
  if (now && onNew_) onNew_(*now);
  std::lock_guard lock(pointerMutex_);
  if (now) {
    snapshot_ = now;
    unsettled_.reset();
    changing_ = false;
    return;
  }
  unsettled_ = key;
  changing_ = true;
  if (!snapshot_) {
    // Never read whole: no records to answer from, and the reason.
    auto none = std::make_shared<LineSnapshot>();
    none->warning = "kincs.csv kept changing while it was read";
    snapshot_ = none;
  }
}

std::shared_ptr<const LineSnapshot> LineSnapshotSource::current() const {
  if (mode_ == Refresh::InBackground) {
    std::lock_guard lock(pointerMutex_);
    return snapshot_;
  }
  // One stat() per request; the pointer's lock is held only to copy it, and a changed file
  // is read under a second lock, once, while other requests for it wait.
  refresh(fileKeyOf(file_));
  std::lock_guard lock(pointerMutex_);
  return snapshot_;
}

bool LineSnapshotSource::changing() const {
  std::lock_guard lock(pointerMutex_);
  return changing_;
}

std::shared_ptr<const LineSnapshot> LineSnapshotSource::readSettled() const {
  // A file being replaced gets a little while to settle: 5 tries, 20, 40, ... ms apart.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
    const FileKey before = fileKeyOf(file_);
    auto s = read(before);
    if (fileKeyOf(file_) == before) return s;
  }
  return nullptr;
}

std::shared_ptr<const LineSnapshot> LineSnapshotSource::read(const FileKey& key) const {
  auto s = std::make_shared<LineSnapshot>();
  s->key = key;
  s->readAt = std::chrono::system_clock::now();
  if (!key.regular) return s;
  std::FILE* file = std::fopen(file_.c_str(), "rb");
  if (!file) return s;
  std::fclose(file);
  s->readable = true;
  s->recordsInFile = recordsInFile(file_);
  s->warning = recordCountWarning(s->recordsInFile);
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
