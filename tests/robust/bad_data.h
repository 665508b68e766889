// The bad data folders the walk runs over, made from the sample folder in a temporary folder:
// each case changes kincs.csv or glu.txt in one way a broken installation could.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ventrask::walk {

// The case names, in the order the tests use them.
const std::vector<std::string>& badDataCases();

// Writes the case's kincs.csv and glu.txt (or leaves one out) into folder; false for an
// unknown case or a file that cannot be read or written.
bool writeBadData(std::string_view badCase, const std::filesystem::path& sample,
                  const std::filesystem::path& folder, std::uint64_t seed);

// A fresh temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace ventrask::walk
