// The display: the text console, the open panels in z-order (newest on top), the six
// PanelSlots and the drawing target. Every panel operation but opening acts on the drawing
// target and does nothing when there is none.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "display/fonts.h"
#include "display/panel.h"
#include "display/text_console.h"

namespace ventrask {

class Display {
 public:
  explicit Display(Fonts& fonts) : fonts_(fonts) {}

  TextConsole console;

  // Opens a panel; returns its handle (never reused within a run). The target is unchanged.
  int openPanel(std::string_view caption, int x, int y, int width, int height);
  // A handle naming no open panel leaves no drawing target.
  void setTarget(int handle);
  void closeTarget();
  int target() const { return target_; }
  // Names the target panel (Windows-1252) for the screen's title, so that a panel without a
  // caption (a record view) can say what it shows.
  void nameTarget(std::string_view name);
  // The screen's title: the topmost panel's that has one (Panel::title), or empty.
  std::string_view title() const;

  void setFont(std::string_view face, int points, int style);
  void setTextColour(Rgb colour);
  void setBackColour(Rgb colour);
  void setPosition(int x, int y);
  void print(std::string_view text);
  // setPosition, then print.
  void printAt(int x, int y, std::string_view text);
  void endLine();
  void printNumber(float value);
  void box(int x1, int y1, int x2, int y2, Rgb outline, std::optional<Rgb> fill);
  // The target's text colour (for boxes outlined "in the text colour"); black when no target.
  Rgb textColour() const;

  // PanelSlots 1..6; 0 is an empty slot.
  int slot(int i) const { return i >= 1 && i <= 6 ? slots_[i] : 0; }
  void setSlot(int i, int handle) {
    if (i >= 1 && i <= 6) slots_[i] = handle;
  }

  // Open panels, bottom first.
  const std::vector<std::unique_ptr<Panel>>& panels() const { return panels_; }
  const Panel* panel(int handle) const;
  // True when the screen pixel lies on an open panel (border and title bar included): such
  // clicks are not input.
  bool coversPixel(int px, int py) const;
  // Changes whenever a panel opens or closes (the renderer redraws everything then).
  std::uint64_t layoutGeneration() const { return layoutGeneration_; }

  Fonts& fonts() { return fonts_; }

 private:
  Panel* targetPanel();
  const Panel* targetPanel() const;

  Fonts& fonts_;
  std::vector<std::unique_ptr<Panel>> panels_;
  std::array<int, 7> slots_{};
  int target_ = 0;
  int nextHandle_ = 1;
  std::uint64_t layoutGeneration_ = 0;
};

}  // namespace ventrask
