// The short interface through which a front end (the SDL window, the replay script) feeds
// the program events and shows its frames. The core knows nothing else of the platform.
#pragma once

#include <optional>
#include <string>

#include "display/geometry.h"

namespace ventrask {

struct InputEvent {
  enum class Kind { Key, MousePress, MouseDouble };
  Kind kind = Kind::Key;
  // Key: one byte (a character of the console's code page), or 0 and the PC scan code.
  std::string key;
  // Mouse events: the cell and the button (1 left, 2 right).
  CellPoint cell;
  int button = 1;
};

// What the program waits for next: a key, a click (ESC too returns), or either.
enum class InputWait { Key, Click, KeyOrClick };

class Platform {
 public:
  virtual ~Platform() = default;
  // Presents the frame, then blocks until the next event. Throws ProgramEnd when the
  // platform ends (the window closed, the script ran out).
  virtual InputEvent waitEvent() = 0;
  // The next pending event, or none. The program is asking for input: a window presents its
  // frame and may sleep briefly so that polling loops do not spin.
  virtual std::optional<InputEvent> pollEvent() = 0;
  // The program is about to do work the user need not wait for before it asks for input: a
  // window presents the frame now. Never consumes or reorders events.
  virtual void showFrame() {}
  // Said before the program blocks for input, so a front end can offer the right means (a
  // page shows its text entry when a key is wanted). Never consumes or reorders events.
  virtual void expect(InputWait) {}
  // Called during long passes over the file: may present the frame (at most every ~30 ms).
  // Never consumes or reorders events.
  virtual void progress() {}
};

}  // namespace ventrask
