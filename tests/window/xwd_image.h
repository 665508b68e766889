// Reads a screenshot in the X Window Dump format that `xwd` writes (ZPixmap, 24 or 32 bits
// per pixel, either byte order) into an RGB image.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "display/image.h"

namespace ventrask {

// On failure: nullopt and a one-line reason in error.
std::optional<Image> readXwd(const std::filesystem::path& file, std::string& error);

}  // namespace ventrask
