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
  // Checked before fopen, whose "wb" mode would empty an existing file.
  if (image.width() <= 0 || image.height() <= 0) return false;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  // With no error handlers given, libpng's default one reports a failure by longjmp to png_jmpbuf.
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
  // The row table is built before setjmp because a longjmp runs no destructors: a vector
  // constructed after that point would be skipped over. Its entries point into the image, which
  // must stay unchanged until the write ends.
  std::vector<png_bytep> rows(image.height());
  for (int y = 0; y < image.height(); ++y)
    rows[y] = reinterpret_cast<png_bytep>(
        const_cast<Rgb*>(image.data() + std::size_t(y) * image.width()));
  // setjmp returns 0 on the direct call; an error in any libpng call below lands here again with a
  // nonzero value.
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
  // fclose flushes what stdio still buffers, so a full disk may show up only here.
  bool ok = std::fclose(out) == 0;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  return ok;
}

}  // namespace ventrask
