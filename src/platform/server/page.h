// The page and its files, built into the program from src/platform/server/page/.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ventrask {

struct PageFile {
  std::string_view path;         // "/", "/app.js", ...
  std::string_view contentType;
  std::string_view body;
};

// A page file's bytes as answers send them, made once for the process and shared by every
// answer: as they are, and gzip-compressed (null when zlib failed or it is not smaller).
struct PageBodies {
  std::shared_ptr<const std::string> plain;
  std::shared_ptr<const std::string> gzip;
};

// The file served at path, or null.
const PageFile* pageFile(std::string_view path);
// The bodies of a file pageFile returned.
const PageBodies& pageBodies(const PageFile& file);

}  // namespace ventrask
