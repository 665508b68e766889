// The window icon's reader: the shipped PNG, and files that give no icon.
#include "platform/sdl/window_icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ventrask {
namespace {

TEST(WindowIcon, ReadsTheShippedIcon) {
  auto icon = readIcon(std::filesystem::path(VENTRASK_SOURCE_DIR) / "packaging/ventrask.png");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 64);
  EXPECT_EQ(icon->height, 64);
  ASSERT_EQ(icon->rgba.size(), 64u * 64u * 4u);
  // The corner is transparent; the blue border of the rounded square is opaque.
  EXPECT_EQ(icon->rgba[3], 0);
  const std::size_t border = (32 * 64 + 3) * 4;
  EXPECT_EQ(icon->rgba[border + 3], 255);
}

TEST(WindowIcon, MissingOrBrokenFilesGiveNone) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto broken = dir / "ventrask-broken-icon.png";
  std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
  EXPECT_FALSE(readIcon(broken).has_value());
  EXPECT_FALSE(readIcon(dir / "ventrask-no-such-icon.png").has_value());
  std::filesystem::remove(broken);
}

TEST(WindowIcon, TheInstalledPlaceComesFirst) {
  const auto places = iconCandidates();
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(places.front().filename(), "ventrask.png");
  EXPECT_NE(places.front().string().find("share/icons/hicolor/64x64/apps"), std::string::npos);
}

}  // namespace
}  // namespace ventrask
