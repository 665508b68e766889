// The SDL2 window: shows the 1600 x 814 frame scaled to fit the window (aspect kept, centred,
// white around it) and turns SDL's events into the program's key texts and console clicks.
// Clicks map back through the same scale to frame pixels and cells; a click on an open panel
// or outside the console grid is dropped. Closing the window ends the program (ProgramEnd).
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
  };
  static Placement place(int w, int h);
  std::optional<CellPoint> clickCell(int windowX, int windowY) const;
  // What the frame shows, for telling whether it changed since it was last presented.
  std::vector<std::uint64_t> displayStamp() const;

  Display& display_;
  Renderer renderer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::deque<InputEvent> queue_;
  bool quit_ = false;
  bool needsPresent_ = true;
  std::vector<std::uint64_t> presentedStamp_;
  std::chrono::steady_clock::time_point lastPresent_{};
  // For VENTRASK_FRAME_TIMES: the window's opening, until the first frame is presented.
  std::chrono::steady_clock::time_point openStart_{}, openEnd_{};
  bool presentedOnce_ = false;
};

}  // namespace ventrask
