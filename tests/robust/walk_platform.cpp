#include "walk_platform.h"

#include <string>

#include "display/program_end.h"

namespace ventrask::walk {

namespace {

// The menu waits with its panel open at x 430, y 137 (510 x 480) beside the title banner.
bool menuPanel(const Panel& p) {
  return p.x() == 430 && p.y() == 137 && p.width() == 510 && p.height() == 480;
}

}  // namespace

WalkPlatform::WalkPlatform(Display& display, EventGenerator& generator, WalkLog& log,
                           Watchdog& watchdog, const WalkLimits& limits, long& handed)
    : display_(display),
      generator_(generator),
      log_(log),
      watchdog_(watchdog),
      limits_(limits),
      handed_(handed) {
  if (limits_.composeEvery > 0) renderer_ = std::make_unique<Renderer>(display.fonts());
}

InputEvent WalkPlatform::waitEvent() {
  return *ask(false);
}

std::optional<InputEvent> WalkPlatform::pollEvent() {
  return ask(true);
}

void WalkPlatform::check() {
  const auto& panels = display_.panels();
  if (app_ && app_->hits.outOfRangeReads() > 0)
    log_.fail("a HitList element outside 1.." + std::to_string(app_->hits.count()) + " was read");
  if (panels.size() > limits_.maxPanels)
    log_.fail(std::to_string(panels.size()) + " panels are open; the screens own at most " +
              std::to_string(limits_.maxPanels) + " at once");
  bool menu = false;
  for (const auto& p : panels) {
    ++seen_[{p->x(), p->y(), p->width(), p->height()}];
    menu = menu || menuPanel(*p);
  }
  if (menu && panels.size() != 2)
    log_.fail("the menu waits with " + std::to_string(panels.size()) +
              " panels open: a screen left panels behind");
}

std::optional<InputEvent> WalkPlatform::ask(bool poll) {
  watchdog_.asked();
  check();
  ++asks_;
  if (renderer_ && asks_ % limits_.composeEvery == 0) renderer_->compose(display_);
  while (pending_.empty()) {
    if (handed_ >= limits_.events) throw ProgramEnd{};
    // A poll may find no key pending, as it does in a window between key presses.
    if (poll && generator_.chance(10)) return std::nullopt;
    WalkStep step = generator_.next();
    ++handed_;
    log_.add(step.line, handed_);
    const InputEvent& first = step.events.front();
    // A click on a panel is dropped as the window drops it, the whole double click with it.
    if (first.kind != InputEvent::Kind::Key &&
        display_.coversPixel(cellCentreX(first.cell.column), cellCentreY(first.cell.row)))
      continue;
    pending_ = std::move(step.events);
  }
  InputEvent e = pending_.front();
  pending_.erase(pending_.begin());
  watchdog_.handedOut();
  return e;
}

}  // namespace ventrask::walk
