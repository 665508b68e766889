// The lines of one snapshot of kincs.csv as the BrAPI calls read them: the snapshot itself and
// what the calls derive from each record once (its UTF-8 name, the text of its germplasm
// object, which attributes it has a value of). BrapiLinesCache derives them the first time a
// snapshot is seen and keeps them while the snapshot is current, so a request only writes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/country_codes.h"
#include "domain/line_snapshot.h"

namespace ventrask {

struct BrapiLines {
  explicit BrapiLines(std::shared_ptr<const LineSnapshot> snapshot);

  std::shared_ptr<const LineSnapshot> snapshot;
  // By position - 1, as in the snapshot.
  const std::vector<LineRecordCopy>& records;
  const std::vector<PayneResult>& payne;
  const std::vector<int>& lines;  // positions of the records that are not empty, ascending
  std::vector<std::string> names;  // UTF-8
  std::vector<std::string> ids;    // germplasmDbId (germplasm_id.h); empty for an empty record
  std::unordered_map<std::string, int> positionOfId;
  std::vector<std::string> germplasm;    // the germplasm object of each line as JSON text
  std::vector<std::uint16_t> valueMask;  // bit a: the line has a value of attribute a
  // The attribute objects as JSON text, by attribute; their scales hold the values served.
  std::vector<std::string> attributes;

  bool readable() const { return snapshot->readable; }
  bool isLine(int position) const { return snapshot->isLine(position); }
};

class BrapiLinesCache {
 public:
  // publicBase: the address people reach the server at, ending in "/", for the PUIs and links.
  BrapiLinesCache(std::shared_ptr<const LineSnapshotSource> source, std::string publicBase);

  // The lines of the current snapshot (thread-safe).
  std::shared_ptr<const BrapiLines> current() const;

  const LineSnapshotSource& source() const { return *source_; }
  const ReferenceData& refs() const { return source_->refs(); }
  const CountryCodes& countries() const { return countries_; }
  const std::string& publicBase() const { return publicBase_; }

 private:
  std::shared_ptr<const LineSnapshotSource> source_;
  std::string publicBase_;
  CountryCodes countries_;
  mutable std::mutex deriveMutex_;   // held while a new snapshot's lines are derived
  mutable std::mutex pointerMutex_;  // held to copy or replace lines_
  mutable std::shared_ptr<const BrapiLines> lines_;
};

}  // namespace ventrask
