// The real program (start-up, menu, screens) run in-process on a platform whose events come
// from a callback, one per ask: every wait and every poll is the program asking for input. At
// each ask the platform can compose the frame first, as the window presents it before it
// blocks, so the time between handing out an event and the next ask is the whole action.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/platform.h"
#include "display/renderer.h"

namespace ventrask::bench {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to);

// Fonts are found once per process; every run shares them, as glyph caches would be warm in
// a long-running window anyway.
Fonts& sharedFonts();

InputEvent keyEvent(std::string_view key);  // one character, or a name as the replay spells it
InputEvent clickEvent(int column, int row, int button = 1);

class DrivenPlatform : public Platform {
 public:
  // Called at every ask, after the frame is composed; returns the event to hand out. Throw
  // ProgramEnd to end the run.
  using Next = std::function<InputEvent()>;

  // With composeFrames, frames are composed at composeScale, as a window of that scale does.
  DrivenPlatform(Display& display, Next next, bool composeFrames, double composeScale = 1.0);

  InputEvent waitEvent() override { return ask(); }
  std::optional<InputEvent> pollEvent() override { return ask(); }
  // The window presents the frame here: it is composed, and the time noted as firstFrame().
  void showFrame() override;

  // When the first frame was composed (at a showFrame or an ask), once there was one.
  std::optional<Clock::time_point> firstFrame() const { return firstFrame_; }

  // When the last ask began (before the frame was composed) and ended (after it).
  Clock::time_point askStarted() const { return askStarted_; }
  Clock::time_point askReady() const { return askReady_; }
  long asks() const { return asks_; }
  long droppedClicks() const { return dropped_; }
  const Display& display() const { return display_; }

 private:
  InputEvent ask();

  Display& display_;
  Next next_;
  std::unique_ptr<Renderer> renderer_;
  double scale_ = 1.0;
  Clock::time_point askStarted_{}, askReady_{};
  std::optional<Clock::time_point> firstFrame_;
  long asks_ = 0;
  long dropped_ = 0;
};

// One run of the program on a data folder: display, platform, input and the program's state.
class DrivenRun {
 public:
  DrivenRun(const std::filesystem::path& dataDir, DrivenPlatform::Next next,
            bool composeFrames = false, double composeScale = 1.0);
  // Runs the program until it ends (ProgramEnd); returns false, with a message on stderr, when
  // anything else stopped it.
  bool run();

  Display& display() { return display_; }
  DrivenPlatform& platform() { return platform_; }
  App& app() { return *app_; }

 private:
  Display display_;
  DrivenPlatform platform_;
  Input input_;
  std::unique_ptr<App> app_;
};

// The menu is waiting: its panel (x 430, y 137, 510 x 480) is open.
bool menuIsShown(const Display& display);

}  // namespace ventrask::bench
