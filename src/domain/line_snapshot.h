// The records of kincs.csv as the data services read them: one pass of LineDatabase (the
// screens' reader) into a snapshot that every request thread shares read-only, with the Payne
// result of each record. A snapshot is kept while the file's size, modification time (to the
// nanosecond), inode and device stay the same; a caller that finds any of them changed reads
// the file again, so an edited file is never answered from an older read. What a service
// derives from a snapshot (texts, pages) it keeps beside it, keyed by the snapshot.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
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

struct LineSnapshot {
  FileKey key;
  bool readable = false;  // a regular file that could be opened
  // By position - 1, all RecordCount records as the screens read them (each a copy: a read
  // record is valid only until the next read).
  std::vector<LineRecordCopy> records;
  std::vector<PayneResult> payne;
  std::vector<bool> empty;  // every field empty or zero
  std::vector<int> lines;   // positions of the records that are not empty, ascending

  bool isLine(int position) const {
    return position >= 1 && position <= static_cast<int>(records.size()) && !empty[position - 1];
  }
};

class LineSnapshotSource {
 public:
  explicit LineSnapshotSource(std::filesystem::path dataDir);

  // The snapshot of the file as it is now (thread-safe).
  std::shared_ptr<const LineSnapshot> current() const;

  const ReferenceData& refs() const { return refs_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::shared_ptr<const LineSnapshot> read(const FileKey& key) const;

  std::filesystem::path file_;
  ReferenceData refs_;
  mutable std::mutex readMutex_;     // held while a changed file is read
  mutable std::mutex pointerMutex_;  // held to copy or replace snapshot_
  mutable std::shared_ptr<const LineSnapshot> snapshot_;
};

}  // namespace ventrask
