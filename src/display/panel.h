// A panel: a pixel surface over the console at a screen position, with its own drawing state
// (font, colours, current position) and a log of the drawing operations that still show,
// which the state dump lists. Its image is painted from the log when first asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/fonts.h"
#include "display/geometry.h"
#include "display/image.h"

namespace ventrask {

struct PanelOp {
  enum class Kind { Box, Text };
  Kind kind = Kind::Box;
  Rect area;  // the box of the client pixels the operation painted
  // Box
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Rgb outline;
  std::optional<Rgb> fill;
  // Text
  int x = 0, y = 0;
  FontSpec font;
  Rgb fg, bg;
  std::string text;
  int width = 0;  // the text's whole width, unclipped
  // Its place in the panel's log, counted from 1 and never reused: an operation that stays
  // keeps it, so what a reader of the log already has is told by these.
  std::uint64_t serial = 0;
};

class Panel {
 public:
  Panel(int handle, std::string caption, int x, int y, int width, int height);

  int handle() const { return handle_; }
  const std::string& caption() const { return caption_; }
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool hasTitleBar() const { return !caption_.empty(); }
  // What the panel shows, in Windows-1252, for a window's or page's title: its name where a
  // screen gave one (a record view: the line's name), else its caption.
  const std::string& title() const { return name_.empty() ? caption_ : name_; }
  void setName(std::string_view name) { name_ = std::string(name); }
  // Screen rectangle of the whole panel, border and title bar included.
  Rect outerRect() const;
  // Screen position of the client area's top-left pixel.
  int clientLeft() const { return x_ + 1; }
  int clientTop() const { return y_ + 1 + (hasTitleBar() ? kTitleBarHeight : 0); }

  // The client area's pixels, painted from the log when asked for: a page that composes the
  // frame itself never asks, and the session then paints and holds no panel pixels.
  const Image& image() const;
  const std::vector<PanelOp>& ops() const { return ops_; }

  // Drawing state.
  FontSpec font;
  Rgb textColour = kBlack;
  Rgb backColour = kFaceGrey;
  int posX = 0, posY = 0;

  void printText(Fonts& fonts, std::string_view text);
  void endLine(Fonts& fonts);
  void box(int x1, int y1, int x2, int y2, Rgb outline, std::optional<Rgb> fill);

  std::uint64_t generation() const { return generation_; }

 private:
  // Logs op; earlier operations whose area opaque covers are dropped.
  void record(PanelOp op, Rect opaque);

  int handle_;
  std::string caption_;
  std::string name_;
  int x_, y_;
  int width_, height_;
  std::vector<PanelOp> ops_;
  std::vector<Rect> areas_;  // ops_'s areas, side by side: what a cover is checked against
  // The pixels as far as the log's operation paintedTo_ (operations dropped before they were
  // painted are hidden by later ones, so painting what stays gives the same pixels).
  Fonts* fonts_ = nullptr;  // the display's, from the first text
  mutable Image image_;
  mutable bool hasImage_ = false;
  mutable std::uint64_t paintedTo_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace ventrask
