#include "display/input.h"

#include "display/program_end.h"

namespace ventrask {

std::string Input::accept(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::Key) return e.key;
  // Mouse events exist only while mouse input is on.
  if (!mouse_) return {};
  last_ = e.cell;
  const char kind = e.kind == InputEvent::Kind::MousePress ? 4 : 2;
  return std::string{char(255), char(255), kind, char(e.button)};
}

std::string Input::readKeystroke() {
  while (auto e = platform_.pollEvent()) {
    std::string text = accept(*e);
    if (!text.empty()) return text;
  }
  return {};
}

std::string Input::waitKeystroke() {
  platform_.expect(mouse_ ? InputWait::KeyOrClick : InputWait::Key);
  return nextKeystroke();
}

std::string Input::nextKeystroke() {
  for (;;) {
    std::string text = accept(platform_.waitEvent());
    if (!text.empty()) return text;
  }
}

void Input::waitKey() {
  if (waitKeystroke() == "/") throw ProgramEnd{};
}

void Input::waitClick() {
  mouseOn();
  platform_.expect(InputWait::Click);
  for (;;) {
    const std::string text = nextKeystroke();
    // The last-click cell survives key presses: after the first click any key returns.
    if (last_.row >= 1 && last_.row < 300) return;
    if (text.size() == 1 && text[0] == kEscape) return;
  }
}

}  // namespace ventrask
