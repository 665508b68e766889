// The dump is a header of big-endian 32-bit fields, the window name, the colour map and then
// the pixel rows; true-colour pixels are split by the header's channel masks.
#include "xwd_image.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace ventrask {
namespace {

// Turns the bytes of a window dump into an RGB image. readXwd loads the whole file, takes the
// header fields through be32, and checks format and size before it touches a pixel. Each pixel is
// then put together in the dump's own byte order and split by channel, which scales every colour
// to 0..255.
std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The 8-bit value of a channel under its mask.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // Without this the loop below would never end, as a zero mask has no set bit to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  std::uint32_t v = (pixel >> shift) & mask;
  // Narrower channels are stretched to the full range: mask 0xF800 becomes 0x1F after a shift of
  // 11, so 31 gives 255 and 16 gives 131.
  return static_cast<std::uint8_t>(mask == 0xFF ? v : v * 255 / mask);
}

}  // namespace

std::optional<Image> readXwd(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened leaves d empty and is reported by the size test below.
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  constexpr std::size_t kFields = 25;
  // Must come before any field is read: the highest one used, 19, ends at byte 80 of these 100.
  if (d.size() < kFields * 4) {
    error = file.string() + ": not an X window dump";
    return std::nullopt;
  }
  auto field = [&](int i) { return be32(d.data() + 4 * i); };
  const std::uint32_t headerSize = field(0), version = field(1), format = field(2);
  const std::uint32_t width = field(4), height = field(5), byteOrder = field(7);
  const std::uint32_t bitsPerPixel = field(11), bytesPerLine = field(12);
  const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
  const std::uint32_t colours = field(19);
  if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 ||
      height == 0 || width > 32768 || height > 32768) {
    error = file.string() + ": only true-colour ZPixmap dumps of 24 or 32 bits are read";
    return std::nullopt;
  }
  // The header size already includes the window name, so only the colour map's 12-byte entries are
  // added.
  const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
  const std::size_t bytesPerPixel = bitsPerPixel / 8;
  // Rows may be padded, so bytesPerLine may exceed the pixels' own bytes but not fall below them.
  if (bytesPerLine < width * bytesPerPixel ||
      start + std::size_t(bytesPerLine) * height > d.size()) {
    error = file.string() + ": the dump is cut short";
    return std::nullopt;
  }
  Image img(int(width), int(height), Rgb{});
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = d.data() + start + std::size_t(y) * bytesPerLine;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * bytesPerPixel;
      std::uint32_t v = 0;
      // Bytes 11 22 33 (hex) give 0x332211 when byteOrder is 0, and 0x112233 otherwise.
      for (std::size_t b = 0; b < bytesPerPixel; ++b)
        v |= std::uint32_t(p[b]) << (8 * (byteOrder == 0 ? b : bytesPerPixel - 1 - b));
      img.set(int(x), int(y), {channel(v, redMask), channel(v, greenMask), channel(v, blueMask)});
    }
  }
  return img;
}

}  // namespace ventrask
