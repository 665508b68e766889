// Keyboard and click input over a Platform: key texts (one byte; 0 and a scan code; 255 255
// kind button for mouse events), mouse on/off, the last-click cell and the three waits.
#pragma once

#include <string>

#include "display/geometry.h"
#include "display/platform.h"

namespace ventrask {

inline constexpr char kEnter = 13;
inline constexpr char kEscape = 27;
inline constexpr char kBackspace = 8;

class Input {
 public:
  explicit Input(Platform& platform) : platform_(platform) {}

  // The next pending key text, or "" when none is pending. With mouse input on, mouse events
  // count (their key text is 255 255 kind button) and set the last-click cell; with it off
  // they are dropped.
  std::string readKeystroke();
  void mouseOn() { mouse_ = true; }
  void mouseOff() {
    mouse_ = false;
    last_ = {};
  }
  bool mouseIsOn() const { return mouse_; }

  // Waits for a key (a click counts with mouse input on); "/" ends the program.
  void waitKey();
  // Switches mouse input on and waits until a click has been made (any later key then acts
  // on the last click's cell); before any click only ESC returns, with the cell (0, 0).
  void waitClick();
  // Like readKeystroke, but blocks until there is one; returns the key text.
  std::string waitKeystroke();

  int clickColumn() const { return last_.column; }
  int clickRow() const { return last_.row; }
  CellPoint lastClick() const { return last_; }

  // A long pass reports progress so the frame can show it.
  void progress() { platform_.progress(); }
  // Shows the frame before work that need not hold it back.
  void showFrame() { platform_.showFrame(); }

 private:
  std::string accept(const InputEvent& e);  // "" for a dropped event
  std::string nextKeystroke();              // waitKeystroke without saying what it waits for

  Platform& platform_;
  bool mouse_ = false;
  CellPoint last_;
};

}  // namespace ventrask
