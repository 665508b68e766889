// Writes an RGB image as an 8-bit PNG, to a file (the replay's `shot FILE`) or in memory (the
// server's frame rectangles).
#pragma once

#include <filesystem>
#include <string>

#include "display/image.h"

namespace ventrask {

// False when the file cannot be written or the image is empty.
bool writePng(const Image& image, const std::filesystem::path& file);

}  // namespace ventrask

namespace ventrask {

// The part of image inside region as an 8-bit RGB PNG, in memory (the server's frame
// rectangles); empty when the region holds no pixel of the image.
std::string encodePng(const Image& image, Rect region);

}  // namespace ventrask
