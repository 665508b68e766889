// Writes an RGB image as an 8-bit PNG to a file (the replay's `shot FILE`); the server's frame
// rectangles are written by its RectangleEncoder.
#pragma once

#include <filesystem>
#include <string>

#include "display/image.h"

namespace ventrask {

// False when the file cannot be written or the image is empty.
bool writePng(const Image& image, const std::filesystem::path& file);

}  // namespace ventrask
