// The walk's platform: at every ask (a wait or a poll) it checks the invariants, then hands the
// program the generator's next event. Clicks whose cell centre lies on an open panel are
// dropped, as the window drops them. A poll sometimes finds nothing pending, as in a window.
// It composes the frame every few asks so the renderer walks along, and it ends the run
// (ProgramEnd) once the walk has handed out all its events.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "app/app.h"
#include "display/display.h"
#include "display/platform.h"
#include "display/renderer.h"
#include "walk_events.h"
#include "walk_log.h"
#include "watchdog.h"

namespace ventrask::walk {

struct WalkLimits {
  long events = 100000;  // events to hand out over all runs
  std::size_t maxPanels = 3;
  int composeEvery = 16;  // asks between composed frames; 0: never
};

// x, y, width, height of a panel: what tells the screens' panels apart.
using PanelShape = std::tuple<int, int, int, int>;

class WalkPlatform : public Platform {
 public:
  WalkPlatform(Display& display, EventGenerator& generator, WalkLog& log, Watchdog& watchdog,
               const WalkLimits& limits, long& handed);

  void attach(const App& app) { app_ = &app; }

  InputEvent waitEvent() override;
  std::optional<InputEvent> pollEvent() override;

  // Panel shapes seen open at an ask over this run, with how many asks saw them.
  const std::map<PanelShape, long>& panelsSeen() const { return seen_; }

 private:
  std::optional<InputEvent> ask(bool poll);
  void check();

  Display& display_;
  EventGenerator& generator_;
  WalkLog& log_;
  Watchdog& watchdog_;
  const WalkLimits& limits_;
  long& handed_;
  const App* app_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::vector<InputEvent> pending_;  // the rest of a double click
  long asks_ = 0;
  std::map<PanelShape, long> seen_;
};

}  // namespace ventrask::walk
