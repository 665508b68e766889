// The page and its files, built into the program from src/platform/server/page/.
#pragma once

#include <string_view>

namespace ventrask {

struct PageFile {
  std::string_view path;         // "/", "/app.js", ...
  std::string_view contentType;
  std::string_view body;
};

// The file served at path, or null.
const PageFile* pageFile(std::string_view path);

}  // namespace ventrask
