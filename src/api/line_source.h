// The records of kincs.csv as the web services read them: one pass of LineDatabase (the
// screens' reader) into a snapshot that every request thread shares read-only, with what the
// services derive from each record (its Payne result, its UTF-8 name, the text of its
// germplasm object). A snapshot is kept while the file's size, modification time (to the
// nanosecond), inode and device stay the same; a request that finds any of them changed
// reads the file again, so an edited file is never answered from an older read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/country_codes.h"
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
  std::vector<std::string> names;  // UTF-8
  std::vector<bool> empty;         // every field empty or zero
  std::vector<int> lines;          // positions of the records that are not empty, ascending
  // The germplasm object of each line as JSON text in two pieces around the value of
  // germplasmPUI, which depends on the address the client reached the server at.
  std::vector<std::string> germplasmHead;
  std::vector<std::string> germplasmTail;
  std::vector<std::uint16_t> valueMask;  // bit a: the line has a value of attribute a

  bool isLine(int position) const {
    return position >= 1 && position <= static_cast<int>(records.size()) && !empty[position - 1];
  }
};

class LineSource {
 public:
  explicit LineSource(std::filesystem::path dataDir);

  // The snapshot of the file as it is now (thread-safe).
  std::shared_ptr<const LineSnapshot> current() const;

  const ReferenceData& refs() const { return refs_; }
  const CountryCodes& countries() const { return countries_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::shared_ptr<const LineSnapshot> read(const FileKey& key) const;

  std::filesystem::path file_;
  ReferenceData refs_;
  CountryCodes countries_;
  mutable std::mutex readMutex_;     // held while a changed file is read
  mutable std::mutex pointerMutex_;  // held to copy or replace snapshot_
  mutable std::shared_ptr<const LineSnapshot> snapshot_;
};

}  // namespace ventrask
