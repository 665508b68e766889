// The window keeps its own queue of program events, filled from SDL's queue only by the two
// waits; progress() merely pumps SDL so the window stays alive and never takes an event.
// Frames are composed by the Renderer at the scale that fits the window's drawable pixels and
// copied pixel for pixel into a streaming texture of that size; only beyond the renderer's
// range of scales does SDL stretch the texture.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/code_pages.h"
#include "display/input.h"
#include "display/program_end.h"
#include "display/utf8.h"
#include "display/windows1252_utf8.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/window_icon.h"

namespace ventrask {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(30);
constexpr int kIdleWaitMs = 10;

// The first size and place: the environment's geometry, else the largest whole-pixel size
// of the frame's aspect that fits the desktop (smaller or larger than the frame).
SDL_Rect initialGeometry() {
  SDL_Rect r{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFrameWidth, kFrameHeight};
  if (const char* g = std::getenv("VENTRASK_WINDOW_GEOMETRY")) {
    int w = 0, h = 0, x = 0, y = 0;
    int n = std::sscanf(g, "%dx%d+%d+%d", &w, &h, &x, &y);
    if (n >= 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
      r.w = w;
      r.h = h;
      if (n == 4) {
        r.x = x;
        r.y = y;
      }
      return r;
    }
  }
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // Room for the window manager's frame and caption.
    int w = usable.w - 16, h = usable.h - 48;
    double scale =
        std::min({kMaxFrameScale, double(w) / kFrameWidth, double(h) / kFrameHeight});
    if (scale > 0.2) {
      r.w = int(std::floor(kFrameWidth * scale));
      r.h = int(std::floor(kFrameHeight * scale));
    }
  }
  return r;
}

}  // namespace

SdlPlatform::SdlPlatform(Display& display) : display_(display), renderer_(display.fonts()) {}

std::unique_ptr<SdlPlatform> SdlPlatform::create(Display& display, std::string& error) {
  std::unique_ptr<SdlPlatform> p(new SdlPlatform(display));
  p->openStart_ = std::chrono::steady_clock::now();
  if (!p->open(error)) return nullptr;
  p->openEnd_ = std::chrono::steady_clock::now();
  return p;
}

bool SdlPlatform::open(std::string& error) {
  // SDL falls back to drivers that show nothing (offscreen, dummy) or take over the whole
  // screen (KMSDRM); unless the user names a driver, only desktop ones count as a display.
  if (!std::getenv("SDL_VIDEODRIVER")) {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      std::string name = SDL_GetVideoDriver(i);
      if (name == "offscreen" || name == "dummy" || name == "evdev" || name == "KMSDRM") continue;
      // Wayland needs its runtime folder; without one it can only complain on stderr.
      if (name == "wayland" && !std::getenv("XDG_RUNTIME_DIR")) continue;
      drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string why = SDL_GetError();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      why = "DISPLAY is not set: " + why;
    error = "ventrask: cannot open a window: no display (" + why + ")";
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Rect g = initialGeometry();
  window_ = SDL_CreateWindow("Ventrask", g.x, g.y, g.w, g.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_) setWindowIcon(window_);
  if (window_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (sdlRenderer_) makeTexture(kFrameWidth, kFrameHeight);
  if (!texture_) {
    error = std::string("ventrask: cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

SdlPlatform::~SdlPlatform() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlPlatform::makeTexture(int w, int h) {
  if (texture_ && textureW_ == w && textureH_ == h) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               w, h);
  textureW_ = texture_ ? w : 0;
  textureH_ = texture_ ? h : 0;
  return texture_ != nullptr;
}

SdlPlatform::Placement SdlPlatform::place(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  double scale = std::min(double(w) / kFrameWidth, double(h) / kFrameHeight);
  Placement p;
  p.scale = clampFrameScale(scale);
  p.w = std::max(1, scaledEdge(kFrameWidth, scale));
  p.h = std::max(1, scaledEdge(kFrameHeight, scale));
  p.x = (w - p.w) / 2;
  p.y = (h - p.h) / 2;
  return p;
}

std::vector<std::uint64_t> SdlPlatform::displayStamp() const {
  std::vector<std::uint64_t> s{display_.console.generation(), display_.layoutGeneration()};
  for (const auto& p : display_.panels()) {
    s.push_back(std::uint64_t(p->handle()));
    s.push_back(p->generation());
  }
  return s;
}

void SdlPlatform::present(bool force) {
  std::vector<std::uint64_t> stamp = displayStamp();
  if (!force && !needsPresent_ && stamp == presentedStamp_) return;
  const auto presentStart = std::chrono::steady_clock::now();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  Placement p = place(w, h);
  const Image& frame = renderer_.compose(display_, p.scale);
  if (!makeTexture(frame.width(), frame.height())) {
    // Without a texture of the frame's size, the frame's own size stretched.
    p.scale = 1.0;
    if (!makeTexture(kFrameWidth, kFrameHeight)) return;
  }
  const Image& shown = p.scale == 1.0 ? renderer_.compose(display_) : frame;
  SDL_UpdateTexture(texture_, nullptr, shown.data(), shown.width() * int(sizeof(Rgb)));
  presented_ = p;
  SDL_SetRenderDrawColor(sdlRenderer_, 255, 255, 255, 255);
  SDL_RenderClear(sdlRenderer_);
  SDL_Rect dst{p.x, p.y, p.w, p.h};
  SDL_RenderCopy(sdlRenderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(sdlRenderer_);
  // The window's title follows the screen's, as the page's does.
  if (display_.title() != titled_) {
    titled_ = std::string(display_.title());
    const std::string title =
        titled_.empty() ? "Ventrask" : "Ventrask \u2013 " + windows1252ToUtf8(titled_);
    SDL_SetWindowTitle(window_, title.c_str());
  }
  presentedStamp_ = std::move(stamp);
  needsPresent_ = false;
  lastPresent_ = std::chrono::steady_clock::now();
  if (!presentedOnce_) {
    presentedOnce_ = true;
    if (const char* file = std::getenv("VENTRASK_FRAME_TIMES")) {
      auto ns = [](std::chrono::steady_clock::time_point t) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
      };
      if (std::FILE* out = std::fopen(file, "w")) {
        std::fprintf(out, "open %lld %lld\nfirst_frame %lld %lld\n", ns(openStart_), ns(openEnd_),
                     ns(presentStart), ns(lastPresent_));
        std::fclose(out);
      }
    }
  }
}

std::optional<CellPoint> SdlPlatform::clickCell(int windowX, int windowY) const {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetRendererOutputSize(sdlRenderer_, &dw, &dh);
  if (w <= 0 || h <= 0) return std::nullopt;
  Placement p = place(dw, dh);
  if (p.w <= 0 || p.h <= 0 || textureW_ <= 0 || textureH_ <= 0) return std::nullopt;
  // The drawable pixel under the window point's centre (window points are larger than
  // pixels on a high-density display), then the pixel of the composed frame under it.
  const double dx = (windowX + 0.5) * dw / w, dy = (windowY + 0.5) * dh / h;
  const int px = int(std::floor((dx - p.x) * textureW_ / p.w));
  const int py = int(std::floor((dy - p.y) * textureH_ / p.h));
  if (px < 0 || py < 0 || px >= textureW_ || py >= textureH_) return std::nullopt;
  // Back through the scale the frame was composed at, to the frame's own pixels.
  const int fx = unscaledCoordinate(px, presented_.scale);
  const int fy = unscaledCoordinate(py, presented_.scale);
  if (fx < 0 || fx >= kFrameWidth || fy < kGridTop || fy >= kFrameHeight) return std::nullopt;
  if (display_.coversPixel(fx, fy)) return std::nullopt;
  return cellAt(fx, fy);
}

void SdlPlatform::toggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsPresent_ = true;
}

void SdlPlatform::translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          needsPresent_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      needsPresent_ = true;
      break;
    case SDL_TEXTINPUT:
      for (const std::string& key : textInputKeys(e.text.text)) {
        InputEvent ev;
        ev.key = key;
        queue_.push_back(std::move(ev));
      }
      break;
    case SDL_KEYDOWN: {
      // F11 belongs to the window: it never reaches the program.
      if (e.key.keysym.sym == SDLK_F11) {
        if (!e.key.repeat) toggleFullScreen();
        break;
      }
      std::string text = sdlKeyText(e.key.keysym.sym, (e.key.keysym.mod & KMOD_NUM) != 0);
      if (!text.empty()) {
        InputEvent ev;
        ev.key = std::move(text);
        queue_.push_back(std::move(ev));
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      int button = e.button.button == SDL_BUTTON_LEFT    ? 1
                   : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                         : 0;
      if (button == 0 || e.button.which == SDL_TOUCH_MOUSEID) break;
      auto cell = clickCell(e.button.x, e.button.y);
      if (!cell) break;
      InputEvent press;
      press.kind = InputEvent::Kind::MousePress;
      press.cell = *cell;
      press.button = button;
      queue_.push_back(press);
      // Every second click of a series is a double click: a press and then the double.
      if (e.button.clicks >= 2 && e.button.clicks % 2 == 0) {
        InputEvent twice = press;
        twice.kind = InputEvent::Kind::MouseDouble;
        queue_.push_back(twice);
      }
      break;
    }
    default:
      break;
  }
}

InputEvent SdlPlatform::waitEvent() {
  for (;;) {
    if (quit_) throw ProgramEnd{};
    present();
    if (!queue_.empty()) {
      InputEvent e = std::move(queue_.front());
      queue_.pop_front();
      return e;
    }
    SDL_Event e;
    if (SDL_WaitEvent(&e)) translate(e);
  }
}

std::optional<InputEvent> SdlPlatform::pollEvent() {
  if (quit_) throw ProgramEnd{};
  present();
  SDL_Event e;
  while (queue_.empty() && !quit_ && SDL_PollEvent(&e)) translate(e);
  if (queue_.empty() && !quit_ && SDL_WaitEventTimeout(&e, kIdleWaitMs)) {
    translate(e);
    while (queue_.empty() && !quit_ && SDL_PollEvent(&e)) translate(e);
  }
  if (quit_) throw ProgramEnd{};
  if (needsPresent_) present();
  if (queue_.empty()) return std::nullopt;
  InputEvent ev = std::move(queue_.front());
  queue_.pop_front();
  return ev;
}

void SdlPlatform::showFrame() {
  SDL_PumpEvents();
  present();
}

void SdlPlatform::progress() {
  auto now = std::chrono::steady_clock::now();
  if (now - lastPresent_ < kProgressInterval) return;
  SDL_PumpEvents();
  present();
  lastPresent_ = now;
}

}  // namespace ventrask
