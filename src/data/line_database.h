// LineDatabase: the reader of kincs.csv. Every operation starts again from the first byte;
// nothing is kept between passes, and a pass reads the file only as far as its records. Reading never fails visibly: a missing file reads as
// empty, exhausted data gives empty fields.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/block_reader.h"

namespace ventrask {

inline constexpr int kRecordCount = 8479;

struct LineRecord {
  std::string name;
  std::string origin;
  std::array<std::string, 7> alleles;        // 1..6 by Locus
  std::int16_t sourceCount = 0;              // 0..7; a count outside it reads as the nearer bound
  std::array<std::int16_t, 8> sourceRefs{};  // 1..7
  float rmax = 0;
  float ext = 0;
};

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
  BlockReader reader_;  // the open pass's file
  int recordsRead_ = 0;  // in the open pass; reads beyond RecordCount give empty records
  bool open_ = false;
};

}  // namespace ventrask
