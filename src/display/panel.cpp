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
      width_(std::max(width, 0)),
      height_(std::max(height, 0)) {}

const Image& Panel::image() const {
  if (!hasImage_) {
    image_ = Image(width_, height_, kFaceGrey);
    hasImage_ = true;
    paintedTo_ = 0;
  }
  // The log is in serial order, so what is not yet painted is its tail: finding it does not
  // walk the whole log.
  const auto unpainted = std::partition_point(
      ops_.begin(), ops_.end(), [&](const PanelOp& op) { return op.serial <= paintedTo_; });
  for (auto it = unpainted; it != ops_.end(); ++it) {
    const PanelOp& op = *it;
    if (op.kind == PanelOp::Kind::Text) {
      if (fonts_) fonts_->drawText(image_, op.x, op.y, op.font, op.text, op.fg, op.bg, op.width);
      continue;
    }
    const Rect r{op.x1, op.y1, op.x2 - op.x1, op.y2 - op.y1};
    if (r.w <= 0 || r.h <= 0) continue;
    if (op.fill) image_.fill({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, *op.fill);
    image_.fill({r.x, r.y, r.w, 1}, op.outline);
    image_.fill({r.x, r.y + r.h - 1, r.w, 1}, op.outline);
    image_.fill({r.x, r.y, 1, r.h}, op.outline);
    image_.fill({r.x + r.w - 1, r.y, 1, r.h}, op.outline);
  }
  paintedTo_ = generation_;
  return image_;
}

Rect Panel::outerRect() const {
  return {x_, y_, width() + 2, height() + 2 + (hasTitleBar() ? kTitleBarHeight : 0)};
}

void Panel::record(PanelOp op, Rect opaque) {
  op.area = clipTo(op.area, width(), height());
  // Opaque painting (a solid box, or a text's background over its glyph cells) hides every
  // earlier operation whose painted area (a text's glyphs that reach out of its cells
  // included) it covers entirely (one that painted nothing inside the panel is covered by
  // any); dropping those keeps the log as long as what shows, however often a field is
  // redrawn, and replaying the log paints what drawing painted.
  if (!opaque.empty()) {
    const Rect cover = clipTo(opaque, width(), height());
    auto hidden = [&](const Rect& a) { return a.empty() || (!cover.empty() && cover.covers(a)); };
    // Most operations hide nothing: the compact areas are looked through first, and the log
    // itself is touched only when something goes.
    auto first = std::find_if(areas_.begin(), areas_.end(), hidden);
    if (first != areas_.end()) {
      std::size_t out = static_cast<std::size_t>(first - areas_.begin());
      for (std::size_t i = out + 1; i < areas_.size(); ++i) {
        if (hidden(areas_[i])) continue;
        areas_[out] = areas_[i];
        ops_[out] = std::move(ops_[i]);
        ++out;
      }
      areas_.resize(out);
      ops_.erase(ops_.begin() + static_cast<std::ptrdiff_t>(out), ops_.end());
    }
  }
  areas_.push_back(op.area);
  op.serial = ++generation_;
  ops_.push_back(std::move(op));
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
      // Its bytes move over only when the new cells hide all it painted; otherwise it stays
      // in the log (its glyphs reach out) and keeps them.
      const Rect cells = clipTo({posX, posY, width, fonts.metrics(font).cellHeight}, this->width(),
                                height());
      const std::size_t had = last.text.size();
      kept = cells.covers(last.area) ? std::move(last.text) : last.text;
      kept.append(text.substr(had));
    }
  }
  fonts_ = &fonts;
  Rect painted;
  width = fonts.measureText(width_, height_, posX, posY, font, text, width, &painted);
  const Rect cells{posX, posY, width, fonts.metrics(font).cellHeight};
  PanelOp op;
  op.kind = PanelOp::Kind::Text;
  op.area = cells;
  if (!painted.empty()) {
    // The cells and the glyphs that reach out of them.
    const Rect c = clipTo(cells, this->width(), height());
    if (c.empty()) {
      op.area = painted;
    } else {
      const int x0 = std::min(c.x, painted.x), y0 = std::min(c.y, painted.y);
      op.area = {x0, y0, std::max(c.x + c.w, painted.x + painted.w) - x0,
                 std::max(c.y + c.h, painted.y + painted.h) - y0};
    }
  }
  op.x = posX;
  op.y = posY;
  op.font = font;
  op.fg = textColour;
  op.bg = backColour;
  op.text = kept.empty() ? std::string(text) : std::move(kept);
  op.width = width;
  record(std::move(op), cells);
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
  PanelOp op;
  op.kind = PanelOp::Kind::Box;
  op.area = r;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.outline = outline;
  op.fill = fill;
  record(std::move(op), fill ? r : Rect{});
}

}  // namespace ventrask
