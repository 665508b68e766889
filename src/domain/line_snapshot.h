// The records of kincs.csv as the data services read them: one pass of LineDatabase (the
// screens' reader) into a snapshot that every request thread shares read-only, with the Payne
// result of each record. A snapshot is kept while the file's size, modification time (to the
// nanosecond), inode and device stay the same. A snapshot is taken only from a file that did
// not change while it was read (the same key before and after, tried five times); else the
// last good snapshot stays, so no answer ever mixes two files. Read on request (a caller that
// finds the key changed reads the file again, so an edited file is never answered from an
// older read), or by a reader in the background that swaps the pointer, so that requests
// never wait for a read. What a service derives from a snapshot (texts, pages) it keeps
// beside it, keyed by the snapshot.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/line_database.h"
#include "data/reference_data.h"
#include "domain/payne_score.h"

namespace ventrask {

struct FileKey {
  bool regular = false;
  std::uintmax_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey fileKeyOf(const std::filesystem::path& file);

// The records (lines) a kincs.csv holds, however many; -1 when it cannot be read.
long recordsInFile(const std::filesystem::path& file);

// The one line saying that a file of `records` records is not read whole or is short: "" when
// it holds exactly the kRecordCount records the program reads.
std::string recordCountWarning(long records);

// The line saying that answers come from an older read because the file keeps changing:
// "kincs.csv is changing; these answers come from the copy read at HH:MM:SS UTC".
std::string changingWarning(std::chrono::system_clock::time_point readAt);

struct LineSnapshot {
  FileKey key;
  std::chrono::system_clock::time_point readAt{};  // when the file was read
  bool readable = false;  // a regular file that could be opened
  // By position - 1, all RecordCount records as the screens read them (each a copy: a read
  // record is valid only until the next read).
  std::vector<LineRecordCopy> records;
  std::vector<PayneResult> payne;
  std::vector<bool> empty;  // every field empty or zero
  std::vector<int> lines;   // positions of the records that are not empty, ascending
  long recordsInFile = 0;   // what the file holds (the program reads the first kRecordCount)
  // Why answers from this snapshot carry a WARNING ("" when none): the file holds more or
  // fewer records than the program reads, or it kept changing and this is an older read.
  std::string warning;

  // Something to answer from: a file that could be read and holds records (an empty file
  // is no empty database). unanswerable() says why not, as "holds no records".
  bool answerable() const { return readable && recordsInFile > 0; }
  const char* unanswerable() const { return readable ? "holds no records" : "cannot be read"; }

  bool isLine(int position) const {
    return position >= 1 && position <= static_cast<int>(records.size()) && !empty[position - 1];
  }
};

class LineSnapshotSource {
 public:
  enum class Refresh { OnRequest, InBackground };
  using OnNew = std::function<void(const LineSnapshot&)>;
  // InBackground: a thread of its own looks at the file every poll and reads it when it
  // changed; until then current() gives the last good snapshot at once. onNew, when set, is
  // called with each new snapshot (the server logs its warnings).
  explicit LineSnapshotSource(std::filesystem::path dataDir, Refresh refresh = Refresh::OnRequest,
                              std::chrono::milliseconds poll = std::chrono::milliseconds(200),
                              OnNew onNew = {});
  ~LineSnapshotSource();
  LineSnapshotSource(const LineSnapshotSource&) = delete;
  LineSnapshotSource& operator=(const LineSnapshotSource&) = delete;

  // The snapshot of the file as it is now, or the last good one (thread-safe).
  std::shared_ptr<const LineSnapshot> current() const;

  // The file is not what the snapshot was read from and has not settled enough to be read
  // again (answers then come from an older copy and say so).
  bool changing() const;

  const ReferenceData& refs() const { return refs_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  // A snapshot of a file that did not change while it was read, or null.
  std::shared_ptr<const LineSnapshot> readSettled() const;
  std::shared_ptr<const LineSnapshot> read(const FileKey& key) const;
  // Reads the file when its key differs from the snapshot's; true when a snapshot is kept.
  void refresh(const FileKey& key) const;
  void watch(std::chrono::milliseconds poll);

  std::filesystem::path file_;
  ReferenceData refs_;
  mutable std::mutex readMutex_;     // held while a changed file is read
  mutable std::mutex pointerMutex_;  // held to copy or replace snapshot_
  mutable std::shared_ptr<const LineSnapshot> snapshot_;
  mutable std::optional<FileKey> unsettled_;  // the key of a file that kept changing while read
  mutable bool changing_ = false;             // under pointerMutex_
  const Refresh mode_;
  const OnNew onNew_;
  std::mutex stopMutex_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace ventrask
