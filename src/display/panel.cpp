#include "display/panel.h"

#include <algorithm>
#include <utility>

namespace ventrask {

namespace {
Rect clipTo(Rect r, int w, int h) {
  int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int x1 = std::min(r.x + r.w, w), y1 = std::min(r.y + r.h, h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Panel::Panel(int handle, std::string caption, int x, int y, int width, int height)
    : handle_(handle),
      caption_(std::move(caption)),
      x_(x),
      y_(y),
      image_(std::max(width, 0), std::max(height, 0), kFaceGrey) {}

Rect Panel::outerRect() const {
  return {x_, y_, width() + 2, height() + 2 + (hasTitleBar() ? kTitleBarHeight : 0)};
}

void Panel::record(PanelOp op) {
  op.area = clipTo(op.area, width(), height());
  // A solid box hides every earlier operation whose painted area it covers entirely.
  if (op.kind == PanelOp::Kind::Box && op.fill) {
    const Rect cover = op.area;
    std::erase_if(ops_, [&](const PanelOp& o) { return cover.covers(o.area); });
  }
  ops_.push_back(std::move(op));
  ++generation_;
}

void Panel::printText(Fonts& fonts, std::string_view text) {
  if (text.empty()) return;
  const int w = fonts.drawText(image_, posX, posY, font, text, textColour, backColour);
  PanelOp op;
  op.kind = PanelOp::Kind::Text;
  op.area = {posX, posY, w, fonts.metrics(font).cellHeight};
  op.x = posX;
  op.y = posY;
  op.font = font;
  op.fg = textColour;
  op.bg = backColour;
  op.text = std::string(text);
  record(std::move(op));
  posX += w;
}

void Panel::endLine(Fonts& fonts) {
  posX = 0;
  posY += fonts.metrics(font).lineHeight;
}

void Panel::box(int x1, int y1, int x2, int y2, Rgb outline, std::optional<Rgb> fill) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The right and bottom edges lie outside the rectangle.
  const Rect r{x1, y1, x2 - x1, y2 - y1};
  if (r.w > 0 && r.h > 0) {
    if (fill) image_.fill({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, *fill);
    image_.fill({r.x, r.y, r.w, 1}, outline);
    image_.fill({r.x, r.y + r.h - 1, r.w, 1}, outline);
    image_.fill({r.x, r.y, 1, r.h}, outline);
    image_.fill({r.x + r.w - 1, r.y, 1, r.h}, outline);
  }
  PanelOp op;
  op.kind = PanelOp::Kind::Box;
  op.area = r;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.outline = outline;
  op.fill = fill;
  record(std::move(op));
}

}  // namespace ventrask
