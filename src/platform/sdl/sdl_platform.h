// The SDL2 window: shows the frame composed at the scale that fits the window's drawable
// pixels (aspect kept, centred, white around it; high-density displays get their own pixels)
// and turns SDL's events into the program's key texts and console clicks. Clicks map back
// through the same scale to frame pixels and cells; a click on an open panel or outside the
// console grid is dropped. F11 toggles full screen and is not passed on. Closing the window
// ends the program (ProgramEnd).
//
// VENTRASK_WINDOW_GEOMETRY=WIDTHxHEIGHT[+X+Y] fixes the window's first size and place (the
// real-window test uses 1600x814+0+0 so that screen pixels are frame pixels).
// VENTRASK_FRAME_TIMES=FILE writes, once the first frame is presented, the steady-clock
// times (nanoseconds) of opening the window and of that first frame, for measuring start-up
// from outside: "open START END" and "first_frame START END".
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/platform.h"
#include "display/renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ventrask {

class SdlPlatform : public Platform {
 public:
  // Opens the window; on failure returns null and sets error to one line.
  static std::unique_ptr<SdlPlatform> create(Display& display, std::string& error);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  InputEvent waitEvent() override;
  std::optional<InputEvent> pollEvent() override;
  void showFrame() override;
  void progress() override;

 private:
  explicit SdlPlatform(Display& display);
  bool open(std::string& error);

  // Presents the frame when the display changed or the window needs a repaint.
  void present(bool force = false);
  // Turns one SDL event into zero, one or two program events at the end of the queue.
  void translate(const SDL_Event& e);
  // The frame's place in a target of w x h pixels.
  struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    double scale = 1.0;  // the scale the frame is composed at
  };
  static Placement place(int w, int h);
  std::optional<CellPoint> clickCell(int windowX, int windowY) const;
  // A streaming texture of w x h pixels (kept when it has that size already).
  bool makeTexture(int w, int h);
  void toggleFullScreen();
  // What the frame shows, for telling whether it changed since it was last presented.
  std::vector<std::uint64_t> displayStamp() const;

  Display& display_;
  Renderer renderer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  Placement presented_;  // where and at which scale the last frame was shown
  std::deque<InputEvent> queue_;
  bool quit_ = false;
  bool needsPresent_ = true;
  std::vector<std::uint64_t> presentedStamp_;
  std::string titled_;  // the screen's title the window's title shows (Windows-1252)
  std::chrono::steady_clock::time_point lastPresent_{};
  // For VENTRASK_FRAME_TIMES: the window's opening, until the first frame is presented.
  std::chrono::steady_clock::time_point openStart_{}, openEnd_{};
  bool presentedOnce_ = false;
};

}  // namespace ventrask
