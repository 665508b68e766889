/*
 * Writes small images with writePng and reads one back through libpng's simplified API to compare
 * its size and pixels, then checks that a failed write returns false. The tests work in a
 * temporary folder that is removed when they end.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>

#include "display/png_writer.h"

namespace ventrask {
namespace {

namespace fs = std::filesystem;

// The process id keeps test programs running at the same time apart. Within one process the name
// is the same each time, so two of these must not be alive at once.
struct TempFolder {
  TempFolder() : path(fs::temp_directory_path() / ("ventrask-png-" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  fs::path path;
};

TEST(PngWriter, WritesTheImageAsRgb) {
  TempFolder dir;
  Image img(5, 3, kWhite);
  img.set(0, 0, kRed);
  img.set(4, 2, kBlue);
  img.set(2, 1, Rgb{1, 2, 3});
  const fs::path file = dir.path / "shot.png";
  ASSERT_TRUE(writePng(img, file));

  png_image back{};
  back.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&back, file.c_str()));
  EXPECT_EQ(back.width, 5u);
  EXPECT_EQ(back.height, 3u);
  back.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> px(PNG_IMAGE_SIZE(back));
  ASSERT_TRUE(png_image_finish_read(&back, nullptr, px.data(), 0, nullptr));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // Rows are packed without padding, three bytes a pixel, so x 2, y 1 starts at byte (1 * 5 +
      // 2) * 3 = 21.
      const unsigned char* p = &px[(y * 5 + x) * 3];
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), img.at(x, y)) << x << "," << y;
    }
}

TEST(PngWriter, FailsWithoutLeavingAFile) {
  TempFolder dir;
  EXPECT_FALSE(writePng(Image(2, 2, kWhite), dir.path / "no-such-folder" / "shot.png"));
  EXPECT_FALSE(writePng(Image(), dir.path / "empty.png"));
  EXPECT_FALSE(fs::exists(dir.path / "empty.png"));
}

}  // namespace
}  // namespace ventrask
