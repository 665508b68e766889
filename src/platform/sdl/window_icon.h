// The window's icon: the installed PNG of the desktop icon, found beside the program
// (BIN/../share/icons/hicolor/64x64/apps/ventrask.png), else the source tree's copy for a
// program run from its build folder. No icon is no fault: the window simply has none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct SDL_Window;

namespace ventrask {

struct IconPixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Reads a PNG of at most 1024 x 1024 pixels; none when the file is missing, broken or larger.
std::optional<IconPixels> readIcon(const std::filesystem::path& png);

// The places the icon is looked for, in order.
std::vector<std::filesystem::path> iconCandidates();

// Sets the first readable candidate as the window's icon.
void setWindowIcon(SDL_Window* window);

}  // namespace ventrask
