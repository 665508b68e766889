// libpng's simplified reader gives RGBA rows, which SDL takes as they are.
#include "platform/sdl/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <system_error>

namespace ventrask {
namespace {

// Compared with the size in the PNG's header before any pixels are decoded, so the RGBA buffer is
// never larger than 1024 * 1024 * 4 bytes, which is 4 MiB.
constexpr int kMaxIconSide = 1024;

}  // namespace

std::optional<IconPixels> readIcon(const std::filesystem::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return std::nullopt;
  if (image.width == 0 || image.height == 0 || image.width > kMaxIconSide ||
      image.height > kMaxIconSide) {
    // Reading stops before png_image_finish_read, so the state the begin call allocated has to be
    // released here.
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  IconPixels icon;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

std::vector<std::filesystem::path> iconCandidates() {
  std::vector<std::filesystem::path> places;
  std::error_code ec;
  // The error_code overload keeps an unreadable link from throwing; the installed place is then
  // left out of the list.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    places.push_back(self.parent_path() / ".." / "share/icons/hicolor/64x64/apps/ventrask.png");
#ifdef VENTRASK_SOURCE_ICON
  places.emplace_back(VENTRASK_SOURCE_ICON);
#endif
  return places;
}

void setWindowIcon(SDL_Window* window) {
  for (const std::filesystem::path& place : iconCandidates()) {
    std::optional<IconPixels> icon = readIcon(place);
    if (!icon) continue;
    // The surface borrows the pixels instead of copying them, so icon must outlive it. The pitch
    // is bytes per row: a 64 pixel wide icon gives 256.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon->rgba.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
    return;
  }
}

}  // namespace ventrask
