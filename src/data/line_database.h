// LineDatabase: the reader of kincs.csv. Every operation starts again from the first byte;
// nothing is kept between passes, and a pass reads the file only as far as its records.
// Reading never fails visibly: a missing file reads as empty, exhausted data gives empty
// fields. A record read views the reader's buffer: it is valid until the next open() or
// next() of the same reader (close() leaves it valid).
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "data/block_reader.h"
#include "data/line_record.h"

namespace ventrask {

inline constexpr int kRecordCount = 8479;

class LineDatabase {
 public:
  explicit LineDatabase(std::filesystem::path file = "kincs.csv");

  void open();
  void next(LineRecord& record);
  void close();
  // open, next n times, close; n <= 0 leaves the record unchanged.
  void fetch(int n, LineRecord& record);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  BlockReader reader_;   // the open pass's file
  int recordsRead_ = 0;  // in the open pass; reads beyond RecordCount give empty records
  // The texts of a record the general path read (its fields need not lie whole in the
  // buffer: tabs and line feeds inside them are dropped).
  std::array<std::string, LineRecordCopy::kFieldCount> texts_;
  bool open_ = false;
  // Where the last record read lies: what close() may give back if it grew for a huge one.
  enum class LastRecord { Empty, InBuffer, InTexts };
  LastRecord last_ = LastRecord::Empty;
};

}  // namespace ventrask
