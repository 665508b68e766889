// libpng's write path, rows handed over straight from the image; errors jump back through
// setjmp and leave no partial file behind.
#include "display/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

namespace ventrask {

bool writePng(const Image& image, const std::filesystem::path& file) {
  if (image.width() <= 0 || image.height() <= 0) return false;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(out);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return false;
  }
  static_assert(sizeof(Rgb) == 3, "Rgb rows are written as they lie in memory");
  std::vector<png_bytep> rows(image.height());
  for (int y = 0; y < image.height(); ++y)
    rows[y] = reinterpret_cast<png_bytep>(
        const_cast<Rgb*>(image.data() + std::size_t(y) * image.width()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fclose(out) == 0;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  return ok;
}

}  // namespace ventrask

namespace ventrask {

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// The colours of the region as palette indices, when there are at most 256 of them.
bool indexColours(const Image& image, int x0, int y0, int x1, int y1, std::vector<png_color>& palette,
                  std::vector<png_byte>& indices) {
  // Open addressing over 1024 slots: a key is the colour plus one, 0 an empty slot.
  std::vector<std::uint32_t> keys(1024, 0);
  std::vector<png_byte> slots(1024, 0);
  indices.resize(std::size_t(x1 - x0) * std::size_t(y1 - y0));
  std::size_t at = 0;
  std::uint32_t lastKey = 0;
  png_byte lastIndex = 0;
  for (int y = y0; y < y1; ++y) {
    const Rgb* row = image.data() + std::size_t(y) * image.width();
    for (int x = x0; x < x1; ++x) {
      const Rgb c = row[x];
      const std::uint32_t key = (std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b) + 1;
      if (key != lastKey) {
        std::uint32_t h = (key * 2654435761u) >> 22;
        while (keys[h] != 0 && keys[h] != key) h = (h + 1) & 1023;
        if (keys[h] == 0) {
          if (palette.size() == 256) return false;
          keys[h] = key;
          slots[h] = png_byte(palette.size());
          palette.push_back(png_color{c.r, c.g, c.b});
        }
        lastKey = key;
        lastIndex = slots[h];
      }
      indices[at++] = lastIndex;
    }
  }
  return true;
}

}  // namespace

std::string encodePng(const Image& image, Rect region) {
  int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
  int x1 = std::min(region.x + region.w, image.width());
  int y1 = std::min(region.y + region.h, image.height());
  if (x1 <= x0 || y1 <= y0) return {};
  const int w = x1 - x0, h = y1 - y0;
  // Screens hold few colours (text is antialiased between two): a palette keeps one byte a
  // pixel instead of three.
  std::vector<png_color> palette;
  std::vector<png_byte> indices;
  const bool indexed = indexColours(image, x0, y0, x1, y1, palette, indices);
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[std::size_t(y)] =
        indexed ? indices.data() + std::size_t(y) * w
                : reinterpret_cast<png_bytep>(const_cast<Rgb*>(
                      image.data() + std::size_t(y + y0) * image.width() + x0));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendToString, noFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_set_compression_level(png, 2);
  // Flat backgrounds and text compress better unfiltered.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace ventrask
