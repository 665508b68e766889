// Writes an RGB image as an 8-bit PNG file (the replay's `shot FILE`).
#pragma once

#include <filesystem>

#include "display/image.h"

namespace ventrask {

// False when the file cannot be written or the image is empty.
bool writePng(const Image& image, const std::filesystem::path& file);

}  // namespace ventrask
