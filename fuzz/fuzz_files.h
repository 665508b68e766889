// The readers under test take files, so each fuzz input is written to a file of the name the
// program uses, in one temporary folder per process that is removed when the fuzzer exits.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ventrask::fuzz {

inline const std::filesystem::path& tempFolder() {
  // Never destroyed, so the exit handler that removes the folder can still read its name
  // (a static destroyed before the handler runs would leave the folder behind).
  static const std::filesystem::path* folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ventrask-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(tempFolder(), ec);
    });
    return made;
  }();
  return *folder;
}

inline std::filesystem::path writeInput(const char* name, const std::uint8_t* data,
                                        std::size_t size) {
  std::filesystem::path file = tempFolder() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::abort();
  return file;
}

}  // namespace ventrask::fuzz
