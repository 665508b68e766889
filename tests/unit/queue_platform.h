// A platform fed from a queue of events, for tests of input and of what depends on it;
// running out ends the program, as the end of a script does.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "display/platform.h"
#include "display/program_end.h"

namespace ventrask::test {

class QueuePlatform : public Platform {
 public:
  std::deque<InputEvent> events;
  InputEvent waitEvent() override {
    if (events.empty()) throw ProgramEnd{};
    InputEvent e = events.front();
    events.pop_front();
    return e;
  }
  std::optional<InputEvent> pollEvent() override {
    if (events.empty()) return std::nullopt;
    return waitEvent();
  }
  void key(std::string k) { events.push_back({InputEvent::Kind::Key, std::move(k), {}, 1}); }
  void click(int c, int r, InputEvent::Kind kind = InputEvent::Kind::MousePress) {
    events.push_back({kind, {}, {c, r}, 1});
  }
};

}  // namespace ventrask::test
