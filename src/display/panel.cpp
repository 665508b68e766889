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
  // Opaque painting (a solid box, or a text, whose background fills every glyph cell) hides
  // every earlier operation whose painted area it covers entirely (one that painted nothing
  // inside the panel is covered by any); dropping those keeps the log as long as what
  // shows, however often a field is redrawn.
  const bool opaque = op.kind == PanelOp::Kind::Text || op.fill.has_value();
  if (opaque) {
    const Rect cover = op.area;
    std::erase_if(ops_, [&](const PanelOp& o) {
      return o.area.empty() || (!cover.empty() && cover.covers(o.area));
    });
  }
  ops_.push_back(std::move(op));
  ++generation_;
}

void Panel::printText(Fonts& fonts, std::string_view text) {
  if (text.empty()) return;
  // A typed field is redrawn whole at every key. When the last operation is the same field's
  // shorter text, only the added characters are measured and the new text hides the old
  // one (same start, same cell height, at least as wide), so its bytes are reused: a key
  // costs the same at the ten-thousandth character as at the first.
  std::string kept;
  int width = -1;
  if (!ops_.empty()) {
    PanelOp& last = ops_.back();
    if (last.kind == PanelOp::Kind::Text && last.x == posX && last.y == posY &&
        last.font == font && text.size() > last.text.size() && text.starts_with(last.text)) {
      const int added = fonts.textWidth(font, text.substr(last.text.size()));
      width = static_cast<int>(
          std::min<long long>(static_cast<long long>(last.width) + added, kMaxTextWidth));
      kept = std::move(last.text);
      kept.append(text.substr(kept.size()));
    }
  }
  width = fonts.drawText(image_, posX, posY, font, text, textColour, backColour, width);
  PanelOp op;
  op.kind = PanelOp::Kind::Text;
  op.area = {posX, posY, width, fonts.metrics(font).cellHeight};
  op.x = posX;
  op.y = posY;
  op.font = font;
  op.fg = textColour;
  op.bg = backColour;
  op.text = kept.empty() ? std::string(text) : std::move(kept);
  op.width = width;
  record(std::move(op));
  posX += width;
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
