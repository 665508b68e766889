// The frame is kept between calls and patched: a console row whose generation moved is
// redrawn with the parts of the panels that lie over it; a panel whose generation moved is
// copied again with the panels above it. Opening or closing a panel redraws everything.
// Panels are opaque over their outer rectangle, so repainting one needs nothing below it.
#include "display/renderer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace ventrask {
namespace {

constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0xc0, 0xc0, 0xc0},
    {0x80, 0x80, 0x80}, {0x00, 0x00, 0xff}, {0x00, 0xff, 0x00}, {0x00, 0xff, 0xff},
    {0xff, 0x00, 0x00}, {0xff, 0x00, 0xff}, {0xff, 0xff, 0x00}, {0xff, 0xff, 0xff},
};

constexpr Rgb kBorder = kBlack;
constexpr Rgb kTitleColour{0, 0, 128};
constexpr Rgb kTitleText = kWhite;
constexpr int kShownRows = (kFrameHeight - kGridTop) / kCellHeight;

Rect intersect(Rect a, Rect b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool empty(Rect r) {
  return r.w <= 0 || r.h <= 0;
}

// Copies the part of src that lands inside clip when src's top-left is put at (x, y).
void copyImage(Image& dst, const Image& src, int x, int y, Rect clip) {
  Rect r = intersect(intersect(clip, {x, y, src.width(), src.height()}),
                     {0, 0, dst.width(), dst.height()});
  if (empty(r)) return;
  for (int row = r.y; row < r.y + r.h; ++row) {
    const Rgb* from = src.data() + std::size_t(row - y) * src.width() + (r.x - x);
    Rgb* to = dst.data() + std::size_t(row) * dst.width() + r.x;
    std::memcpy(to, from, sizeof(Rgb) * r.w);
  }
}

}  // namespace

struct Renderer::State {
  Image frame{kFrameWidth, kFrameHeight, kWhite};
  const Display* display = nullptr;
  bool drawn = false;
  std::uint64_t layout = 0;
  std::vector<std::uint64_t> rowGenerations = std::vector<std::uint64_t>(kShownRows + 1, 0);
  std::map<int, std::uint64_t> panelGenerations;  // by handle
  std::map<int, Image> titleBars;                 // by handle
};

Renderer::Renderer(Fonts& fonts) : fonts_(fonts), state_(std::make_unique<State>()) {}
Renderer::~Renderer() = default;

namespace {

struct Painter {
  Fonts& fonts;
  Image& frame;
  const Display& display;
  std::map<int, Image>& titleBars;

  void consoleRow(int row) {
    const TextConsole& console = display.console;
    int y = kGridTop + kCellHeight * (row - 1);
    for (int col = 1; col <= kConsoleColumns; ++col) {
      int x = kCellWidth * (col - 1);
      if (row > console.rows() || col > console.columns()) {
        frame.fill({x, y, kCellWidth, kCellHeight}, kWhite);
        continue;
      }
      ConsoleCell c = console.cell(row, col);
      fonts.drawConsoleGlyph(frame, x, y, c.ch, kPalette[c.fg & 15], kPalette[c.bg & 15]);
    }
  }

  const Image& titleBar(const Panel& p) {
    auto it = titleBars.find(p.handle());
    if (it != titleBars.end() && it->second.width() == p.width()) return it->second;
    Image bar(p.width(), kTitleBarHeight, kTitleColour);
    FontSpec font{"MS Sans Serif", 8, kBold};
    int textY = (kTitleBarHeight - fonts.metrics(font).cellHeight) / 2;
    fonts.drawText(bar, 4, std::max(0, textY), font, p.caption(), kTitleText, kTitleColour);
    return titleBars[p.handle()] = std::move(bar);
  }

  // The panel's border, title bar and client image, inside clip.
  void panel(const Panel& p, Rect clip) {
    Rect outer = p.outerRect();
    Rect area = intersect(clip, outer);
    if (empty(area)) return;
    const Rect strips[4] = {{outer.x, outer.y, outer.w, 1},
                            {outer.x, outer.y + outer.h - 1, outer.w, 1},
                            {outer.x, outer.y, 1, outer.h},
                            {outer.x + outer.w - 1, outer.y, 1, outer.h}};
    for (const Rect& s : strips) frame.fill(intersect(s, area), kBorder);
    if (p.hasTitleBar()) copyImage(frame, titleBar(p), p.x() + 1, p.y() + 1, area);
    copyImage(frame, p.image(), p.clientLeft(), p.clientTop(), area);
  }

  // Panels from the index-th up, inside clip.
  void panelsFrom(std::size_t index, Rect clip) {
    const auto& panels = display.panels();
    for (std::size_t i = index; i < panels.size(); ++i) panel(*panels[i], clip);
  }
};

}  // namespace

const Image& Renderer::compose(const Display& display) {
  State& s = *state_;
  Painter paint{fonts_, s.frame, display, s.titleBars};
  const TextConsole& console = display.console;
  const auto& panels = display.panels();

  bool full = !s.drawn || s.display != &display || s.layout != display.layoutGeneration();
  if (full) {
    s.frame.fill({0, 0, kFrameWidth, kGridTop}, kWhite);
    for (int row = 1; row <= kShownRows; ++row) {
      paint.consoleRow(row);
      s.rowGenerations[row] = console.rowGeneration(row);
    }
    std::map<int, Image> keptBars;
    s.panelGenerations.clear();
    for (const auto& p : panels) {
      auto bar = s.titleBars.find(p->handle());
      if (bar != s.titleBars.end()) keptBars.emplace(bar->first, std::move(bar->second));
      s.panelGenerations[p->handle()] = p->generation();
    }
    s.titleBars = std::move(keptBars);
    paint.panelsFrom(0, {0, 0, kFrameWidth, kFrameHeight});
    s.drawn = true;
    s.display = &display;
    s.layout = display.layoutGeneration();
    return s.frame;
  }

  for (int row = 1; row <= kShownRows; ++row) {
    std::uint64_t gen = console.rowGeneration(row);
    if (gen == s.rowGenerations[row]) continue;
    s.rowGenerations[row] = gen;
    Rect band{0, kGridTop + kCellHeight * (row - 1), kFrameWidth, kCellHeight};
    // A row wholly under one panel needs no redraw.
    bool hidden = std::any_of(panels.begin(), panels.end(),
                              [&](const auto& p) { return p->outerRect().covers(band); });
    if (hidden) continue;
    paint.consoleRow(row);
    paint.panelsFrom(0, band);
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const Panel& p = *panels[i];
    std::uint64_t& seen = s.panelGenerations[p.handle()];
    if (seen == p.generation()) continue;
    seen = p.generation();
    paint.panelsFrom(i, p.outerRect());
  }
  return s.frame;
}

}  // namespace ventrask
