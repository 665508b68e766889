/*
 * Feeds the program events from a callback and times each ask. DrivenRun builds the display,
 * platform, input and App, and run() enters the program, whose waits and polls reach ask(), which
 * composes a frame if there is a renderer and then calls the callback. A ProgramEnd thrown there
 * travels up through the program to run().
 */
#include "driven_program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "display/keys.h"
#include "display/program_end.h"
#include "program/program.h"

namespace ventrask::bench {

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Fonts& sharedFonts() {
  static std::unique_ptr<Fonts> fonts = [] {
    std::string error;
    auto f = Fonts::create(error);
    if (!f) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return f;
  }();
  return *fonts;
}

InputEvent keyEvent(std::string_view key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  // Names are tried first; any other text gives just its first character, and an empty key that is
  // no name gives empty text.
  if (auto named = keyTextForName(key))
    e.key = *named;
  else
    e.key = std::string(key.substr(0, 1));
  return e;
}

InputEvent clickEvent(int column, int row, int button) {
  InputEvent e;
  e.kind = InputEvent::Kind::MousePress;
  e.cell = {column, row};
  e.button = button;
  return e;
}

DrivenPlatform::DrivenPlatform(Display& display, Next next, bool composeFrames,
                               double composeScale)
    : display_(display), next_(std::move(next)), scale_(composeScale) {
  // Without a renderer, showFrame returns at once and the span from askStarted to askReady holds
  // no composing.
  if (composeFrames) renderer_ = std::make_unique<Renderer>(display.fonts());
}

void DrivenPlatform::showFrame() {
  if (!renderer_) return;
  renderer_->compose(display_, scale_);
  if (!firstFrame_) firstFrame_ = Clock::now();
}

InputEvent DrivenPlatform::ask() {
  askStarted_ = Clock::now();
  if (renderer_) renderer_->compose(display_, scale_);
  askReady_ = Clock::now();
  if (renderer_ && !firstFrame_) firstFrame_ = askReady_;
  ++asks_;
  // A dropped click is replaced by calling next_ again within the same ask, so the frame is not
  // composed again and asks_ does not rise.
  for (;;) {
    InputEvent e = next_();
    // The window drops a click on an open panel before the program sees it.
    if (e.kind != InputEvent::Kind::Key &&
        display_.coversPixel(cellCentreX(e.cell.column), cellCentreY(e.cell.row))) {
      ++dropped_;
      continue;
    }
    return e;
  }
}

// The members are built in their declared order, since the platform, the input and the App each
// take earlier ones.
DrivenRun::DrivenRun(const std::filesystem::path& dataDir, DrivenPlatform::Next next,
                     bool composeFrames, double composeScale)
    : display_(sharedFonts()),
      platform_(display_, std::move(next), composeFrames, composeScale),
      input_(platform_),
      app_(std::make_unique<App>(display_, input_, dataDir)) {}

bool DrivenRun::run() {
  try {
    // Only ProgramEnd gives true; a plain return from runProgram falls through to false.
    runProgram(*app_);
  } catch (const ProgramEnd&) {
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the program failed: %s\n", e.what());
  }
  return false;
}

bool menuIsShown(const Display& display) {
  for (const auto& p : display.panels())
    if (p->x() == 430 && p->y() == 137 && p->width() == 510 && p->height() == 480) return true;
  return false;
}

}  // namespace ventrask::bench
