// The frame is kept between calls and patched: a console row whose generation moved is
// redrawn with the parts of the panels that lie over it; a panel whose generation moved is
// copied again with the panels above it. A panel that opens is painted with those above it;
// where one closed, the console and the panels are painted again.
// Panels are opaque over their outer rectangle, so repainting one needs nothing below it,
// and console cells wholly under a panel are not drawn at all. Each console cell's pixels
// are blended once per (character, foreground, background) and kept by the renderer, so
// drawing a cell is a copy; a run of blank cells of one background is a fill.
#include "display/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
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

// Pixels of console cells, blended once per (character, foreground, background).
class CellCache {
 public:
  static constexpr int kPixels = kCellWidth * kCellHeight;

  explicit CellCache(Fonts& fonts) : fonts_(fonts) {}

  // The cell's pixels, row-major, kCellWidth per row.
  const Rgb* pixels(ConsoleCell c) {
    const std::size_t key = (std::size_t(c.ch) << 8) | ((c.fg & 15u) << 4) | (c.bg & 15u);
    std::int32_t& slot = index_[key];
    if (slot < 0) {
      slot = static_cast<std::int32_t>(pixels_.size() / kPixels);
      Image cell(kCellWidth, kCellHeight, kWhite);
      fonts_.drawConsoleGlyph(cell, 0, 0, c.ch, kPalette[c.fg & 15], kPalette[c.bg & 15]);
      pixels_.insert(pixels_.end(), cell.data(), cell.data() + kPixels);
    }
    return pixels_.data() + std::size_t(slot) * kPixels;
  }

  // True when the character leaves its whole cell in the background colour.
  bool blank(std::uint8_t ch) {
    std::int8_t& known = blank_[ch];
    if (known < 0) {
      const Rgb* px = pixels({ch, 15, 0});
      known = std::all_of(px, px + kPixels, [](Rgb c) { return c == kPalette[0]; });
    }
    return known;
  }

 private:
  Fonts& fonts_;
  std::vector<std::int32_t> index_ = std::vector<std::int32_t>(256 * 16 * 16, -1);
  std::vector<Rgb> pixels_;
  std::array<std::int8_t, 256> blank_ = [] {
    std::array<std::int8_t, 256> a{};
    a.fill(-1);
    return a;
  }();
};

void fillSpan(Rgb* to, int n, Rgb c) {
  std::fill(to, to + n, c);
}

}  // namespace

struct Renderer::State {
  explicit State(Fonts& fonts) : cells(fonts) {}
  Image frame{kFrameWidth, kFrameHeight, kWhite};
  const Display* display = nullptr;
  bool drawn = false;
  std::uint64_t layout = 0;
  std::vector<std::uint64_t> rowGenerations = std::vector<std::uint64_t>(kShownRows + 1, 0);
  std::map<int, std::uint64_t> panelGenerations;  // by handle
  std::map<int, Image> titleBars;                 // by handle
  CellCache cells;
  // What each shown row held when it was drawn: its cells, and how many of them lie inside
  // the console (-1: the row lies below it). A row whose counter moved but whose cells did
  // not (a console cleared and written again the same) needs no redraw.
  std::vector<ConsoleCell> drawnCells =
      std::vector<ConsoleCell>((kShownRows + 1) * kConsoleColumns);
  std::vector<int> drawnWidth = std::vector<int>(kShownRows + 1, -2);
  // The panels the frame shows, bottom first: handle and outer rectangle.
  std::vector<std::pair<int, Rect>> drawnPanels;
  // The frame at another scale, and its cells' pixels by (width, height, cell).
  Image scaledFrame;
  double scale = 1.0;
  std::unordered_map<std::uint64_t, std::vector<Rgb>> scaledCells;
  // What the scaled frame shows: the display, its layout, the rows' and panels' generations.
  // Unchanged, the frame is returned as it is.
  std::vector<std::uint64_t> scaledShows;
  // What each part of the scaled frame was drawn from: the rows' counters and cells, and
  // the panels bottom first with their operations, so that only what changed is drawn again.
  struct ScaledPanel {
    int handle = 0;
    Rect outer;
    std::string caption;
    std::uint64_t generation = 0;
    std::vector<PanelOp> ops;
  };
  const Display* scaledDisplay = nullptr;
  std::vector<std::uint64_t> scaledRowGen = std::vector<std::uint64_t>(kShownRows + 1, 0);
  std::vector<ConsoleCell> scaledRowCells =
      std::vector<ConsoleCell>((kShownRows + 1) * kConsoleColumns);
  std::vector<int> scaledRowWidth = std::vector<int>(kShownRows + 1, -2);
  std::vector<ScaledPanel> scaledPanels;
  bool scaledDrawn = false;

  std::vector<std::uint64_t> scaledState(const Display& display) const {
    std::vector<std::uint64_t> v;
    v.reserve(kShownRows + 3 + 2 * display.panels().size());
    v.push_back(reinterpret_cast<std::uintptr_t>(&display));
    v.push_back(display.layoutGeneration());
    v.push_back((std::uint64_t(display.console.rows()) << 32) | unsigned(display.console.columns()));
    for (int row = 1; row <= kShownRows; ++row) v.push_back(display.console.rowGeneration(row));
    for (const auto& p : display.panels()) {
      v.push_back(std::uint64_t(p->handle()));
      v.push_back(p->generation());
    }
    return v;
  }

  void notePanels(const std::vector<std::unique_ptr<Panel>>& panels) {
    drawnPanels.clear();
    for (const auto& p : panels) drawnPanels.emplace_back(p->handle(), p->outerRect());
  }

  // After panels opened or closed: true when the panels that stayed keep their order and
  // place and every new one lies above them; closed then holds the areas of the panels that
  // closed. Otherwise the frame is drawn again whole.
  bool layoutPatchable(const std::vector<std::unique_ptr<Panel>>& panels,
                       std::vector<Rect>& closed) const {
    std::size_t next = 0;  // the next drawn panel a staying one must match
    bool added = false;
    for (const auto& p : panels) {
      std::size_t i = next;
      while (i < drawnPanels.size() && drawnPanels[i].first != p->handle()) ++i;
      if (i == drawnPanels.size()) {
        // Not drawn before: it must not be below a staying one, nor an old one elsewhere.
        for (const auto& d : drawnPanels)
          if (d.first == p->handle()) return false;
        added = true;
        continue;
      }
      if (added || !(drawnPanels[i].second == p->outerRect())) return false;
      for (std::size_t k = next; k < i; ++k) closed.push_back(drawnPanels[k].second);
      next = i + 1;
    }
    for (std::size_t k = next; k < drawnPanels.size(); ++k) closed.push_back(drawnPanels[k].second);
    return true;
  }

  // Records the row's present cells; true when they differ from those last recorded.
  bool rowChanged(const TextConsole& console, int row) {
    const int width = row <= console.rows() ? std::min(console.columns(), kConsoleColumns) : -1;
    ConsoleCell* kept = drawnCells.data() + std::size_t(row) * kConsoleColumns;
    bool changed = drawnWidth[row] != width;
    drawnWidth[row] = width;
    static_assert(std::has_unique_object_representations_v<ConsoleCell>, "cells compare as bytes");
    if (width > 0) {
      const ConsoleCell* now = console.rowCells(row);
      const std::size_t bytes = sizeof(ConsoleCell) * std::size_t(width);
      if (changed || std::memcmp(kept, now, bytes) != 0) {
        std::memcpy(kept, now, bytes);
        changed = true;
      }
    }
    return changed;
  }
};

Renderer::Renderer(Fonts& fonts) : fonts_(fonts), state_(std::make_unique<State>(fonts)) {}
Renderer::~Renderer() = default;

namespace {

struct Painter {
  Fonts& fonts;
  Image& frame;
  const Display& display;
  std::map<int, Image>& titleBars;
  CellCache& cells;

  // Draws the console row's cells that no panel wholly hides (the panels are painted over
  // the band afterwards, so a cell a panel covers needs no pixels of its own).
  void consoleRow(int row, int firstColumn = 1, int lastColumn = kConsoleColumns) {
    const TextConsole& console = display.console;
    const int y = kGridTop + kCellHeight * (row - 1);
    const Rect band{0, y, kFrameWidth, kCellHeight};
    std::array<bool, kConsoleColumns + 2> hidden{};
    for (const auto& p : display.panels()) {
      const Rect o = p->outerRect();
      if (o.y > band.y || o.y + o.h < band.y + band.h) continue;
      // Columns whose cell lies inside the panel from left to right.
      const int first = std::max(1, (std::max(o.x, 0) + kCellWidth - 1) / kCellWidth + 1);
      const int last = std::min(kConsoleColumns, (o.x + o.w) / kCellWidth);
      for (int col = first; col <= last; ++col) hidden[col] = true;
    }
    const int width = frame.width();
    Rgb* top = frame.data() + std::size_t(y) * width;
    const int shownRows = std::min(kCellHeight, frame.height() - y);
    const ConsoleCell* rowCells = console.rowCells(row);
    int col = std::max(1, firstColumn);
    const int lastCol = std::min(kConsoleColumns, lastColumn);
    while (col <= lastCol) {
      if (hidden[col]) {
        ++col;
        continue;
      }
      const int x = kCellWidth * (col - 1);
      if (row > console.rows() || col > console.columns()) {
        int end = col;
        while (end <= lastCol && !hidden[end]) ++end;
        for (int r = 0; r < shownRows; ++r)
          fillSpan(top + std::size_t(r) * width + x, kCellWidth * (end - col), kWhite);
        col = end;
        continue;
      }
      const ConsoleCell c = rowCells[col - 1];
      if (cells.blank(c.ch)) {
        // A run of blanks of one background: one fill per pixel row.
        int end = col + 1;
        while (end <= lastCol && end <= console.columns() && !hidden[end]) {
          const ConsoleCell n = rowCells[end - 1];
          if ((n.bg & 15) != (c.bg & 15) || !cells.blank(n.ch)) break;
          ++end;
        }
        const Rgb bg = kPalette[c.bg & 15];
        for (int r = 0; r < shownRows; ++r)
          fillSpan(top + std::size_t(r) * width + x, kCellWidth * (end - col), bg);
        col = end;
        continue;
      }
      const Rgb* px = cells.pixels(c);
      for (int r = 0; r < shownRows; ++r)
        std::memcpy(top + std::size_t(r) * width + x, px + r * kCellWidth,
                    sizeof(Rgb) * kCellWidth);
      ++col;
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

  // Everything inside r: the band above the grid, the console cells r touches, then every
  // panel over them.
  void area(Rect r) {
    const Rect e = intersect(r, {0, 0, frame.width(), frame.height()});
    if (empty(e)) return;
    frame.fill(intersect(e, {0, 0, frame.width(), kGridTop}), kWhite);
    Rect clip = e;
    if (e.y + e.h > kGridTop) {
      const int firstRow = std::max(0, e.y - kGridTop) / kCellHeight + 1;
      const int lastRow = std::min(kShownRows, (e.y + e.h - 1 - kGridTop) / kCellHeight + 1);
      const int firstCol = e.x / kCellWidth + 1;
      const int lastCol = std::min(kConsoleColumns, (e.x + e.w - 1) / kCellWidth + 1);
      for (int row = firstRow; row <= lastRow; ++row) consoleRow(row, firstCol, lastCol);
      const int x0 = kCellWidth * (firstCol - 1), x1 = kCellWidth * lastCol;
      const int y0 = std::min(e.y, kGridTop + kCellHeight * (firstRow - 1));
      const int y1 = std::max(e.y + e.h, kGridTop + kCellHeight * lastRow);
      clip = {std::min(x0, e.x), y0, std::max(x1, e.x + e.w) - std::min(x0, e.x), y1 - y0};
    }
    panelsFrom(0, clip);
  }

  // Panels from the index-th up, inside clip; those marked in skip are left out (they are
  // about to be repainted whole).
  void panelsFrom(std::size_t index, Rect clip, const std::vector<bool>* skip = nullptr) {
    const auto& panels = display.panels();
    for (std::size_t i = index; i < panels.size(); ++i)
      if (!skip || !(*skip)[i]) panel(*panels[i], clip);
  }
};

}  // namespace

const Image& Renderer::compose(const Display& display) {
  State& s = *state_;
  Painter paint{fonts_, s.frame, display, s.titleBars, s.cells};
  const TextConsole& console = display.console;
  const auto& panels = display.panels();

  bool full = !s.drawn || s.display != &display;
  std::vector<Rect> closed;
  if (!full && s.layout != display.layoutGeneration()) full = !s.layoutPatchable(panels, closed);
  if (full) {
    s.frame.fill({0, 0, kFrameWidth, kGridTop}, kWhite);
    for (int row = 1; row <= kShownRows; ++row) {
      paint.consoleRow(row);
      s.rowGenerations[row] = console.rowGeneration(row);
      s.rowChanged(console, row);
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
    s.notePanels(panels);
    return s.frame;
  }

  if (s.layout != display.layoutGeneration()) {
    // Closed panels: what lay under them is painted again, and they are forgotten. Opened
    // ones are new to panelGenerations, so they are painted below as panels that moved.
    for (const Rect& r : closed) paint.area(r);
    std::map<int, std::uint64_t> kept;
    std::map<int, Image> keptBars;
    for (const auto& p : panels) {
      auto g = s.panelGenerations.find(p->handle());
      if (g != s.panelGenerations.end()) kept.insert(*g);
      auto bar = s.titleBars.find(p->handle());
      if (bar != s.titleBars.end()) keptBars.emplace(bar->first, std::move(bar->second));
    }
    s.panelGenerations = std::move(kept);
    s.titleBars = std::move(keptBars);
    s.layout = display.layoutGeneration();
    s.notePanels(panels);
  }

  // The panels whose drawing moved: repainted whole (with the panels above them) after the
  // rows, so the rows need not paint them.
  std::vector<bool> moved(panels.size(), false);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    auto seen = s.panelGenerations.find(panels[i]->handle());
    moved[i] = seen == s.panelGenerations.end() || seen->second != panels[i]->generation();
  }
  for (int row = 1; row <= kShownRows; ++row) {
    std::uint64_t gen = console.rowGeneration(row);
    if (gen == s.rowGenerations[row]) continue;
    s.rowGenerations[row] = gen;
    if (!s.rowChanged(console, row)) continue;
    Rect band{0, kGridTop + kCellHeight * (row - 1), kFrameWidth, kCellHeight};
    // A row wholly under one panel needs no redraw.
    bool hidden = std::any_of(panels.begin(), panels.end(),
                              [&](const auto& p) { return p->outerRect().covers(band); });
    if (hidden) continue;
    paint.consoleRow(row);
    paint.panelsFrom(0, band, &moved);
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (!moved[i]) continue;
    const Panel& p = *panels[i];
    s.panelGenerations[p.handle()] = p.generation();
    paint.panelsFrom(i, p.outerRect());
  }
  return s.frame;
}

namespace {

// Draws a frame at a scale other than 1, inside a region: the console and then every panel,
// replaying its operations at the scale (the log holds every operation that still shows, in
// order, so replaying it over the face colour gives the panel's image at any scale).
struct ScaledPainter {
  Fonts& fonts;
  Image& frame;
  double s;
  std::unordered_map<std::uint64_t, std::vector<Rgb>>& cells;
  // Only pixels inside region are painted; painting a region gives the pixels a whole
  // frame has there, since every step paints pixel by pixel over what lies below.
  Rect region;

  int edge(int v) const { return scaledEdge(v, s); }

  Rect clipToFrame(Rect r) const {
    return intersect(intersect(r, {0, 0, frame.width(), frame.height()}), region);
  }
  void fill(Rect r, Rgb c) { frame.fill(intersect(r, region), c); }

  // A scaled line of a 1-pixel scale-1 strip: never thinner than a pixel.
  Rect line(Rect r) const {
    Rect q = scaledRect(r, s);
    q.w = std::max(q.w, 1);
    q.h = std::max(q.h, 1);
    return q;
  }

  const std::vector<Rgb>& cell(ConsoleCell c, int cw, int ch) {
    const std::uint64_t key = (std::uint64_t(cw) << 40) | (std::uint64_t(ch) << 24) |
                              (std::uint64_t(c.ch) << 8) | ((c.fg & 15u) << 4) | (c.bg & 15u);
    auto it = cells.find(key);
    if (it != cells.end()) return it->second;
    // Held to a bounded number of kept cells, however many colour pairs a run uses.
    if (cells.size() >= 8192) cells.clear();
    Image img(cw, ch, kWhite);
    fonts.drawConsoleGlyph(img, 0, 0, cw, ch, c.ch, kPalette[c.fg & 15], kPalette[c.bg & 15]);
    return cells[key] = std::vector<Rgb>(img.data(), img.data() + std::size_t(cw) * ch);
  }

  // Cells a panel wholly covers are not drawn: the panel paints every pixel of its outer
  // rectangle.
  void console(const TextConsole& console, const std::vector<std::unique_ptr<Panel>>& panels) {
    fill({0, 0, frame.width(), edge(kGridTop)}, kWhite);
    const Rect r = clipToFrame({0, 0, frame.width(), frame.height()});
    if (r.empty()) return;
    std::vector<Rect> covers;
    for (const auto& p : panels) covers.push_back(scaledRect(p->outerRect(), s));
    for (int row = 1; row <= kShownRows; ++row) {
      const int y0 = edge(kGridTop + kCellHeight * (row - 1));
      const int ch = edge(kGridTop + kCellHeight * row) - y0;
      if (y0 >= r.y + r.h || y0 + ch <= r.y) continue;
      const int ys = std::max(y0, r.y), ye = std::min({y0 + ch, r.y + r.h, frame.height()});
      const ConsoleCell* rowCells = row <= console.rows() ? console.rowCells(row) : nullptr;
      for (int col = 1; col <= kConsoleColumns; ++col) {
        const int x0 = edge(kCellWidth * (col - 1));
        const int cw = edge(kCellWidth * col) - x0;
        if (cw <= 0 || ch <= 0 || x0 >= r.x + r.w || x0 + cw <= r.x) continue;
        const Rect c{x0, y0, cw, ch};
        if (std::any_of(covers.begin(), covers.end(), [&](const Rect& o) { return o.covers(c); }))
          continue;
        if (!rowCells || col > console.columns()) {
          fill({x0, y0, cw, ch}, kWhite);
          continue;
        }
        const std::vector<Rgb>& px = cell(rowCells[col - 1], cw, ch);
        const int xs = std::max(x0, r.x), xe = std::min(x0 + cw, r.x + r.w);
        for (int y = ys; y < ye; ++y)
          std::memcpy(frame.data() + std::size_t(y) * frame.width() + xs,
                      px.data() + std::size_t(y - y0) * cw + (xs - x0), sizeof(Rgb) * (xe - xs));
      }
    }
  }

  void panel(const Panel& p) {
    const Rect outer = p.outerRect();
    const Rect area = clipToFrame(scaledRect(outer, s));
    if (area.empty()) return;
    // The border is what the title bar and the client area leave of the outer rectangle.
    // At scales below 1 the border keeps a pixel on every side.
    const Rect o = scaledRect(outer, s);
    const int ix0 = std::max(edge(outer.x + 1), o.x + 1), iy0 = std::max(edge(outer.y + 1), o.y + 1);
    const int ix1 = std::min(edge(outer.x + outer.w - 1), o.x + o.w - 1);
    const int iy1 = std::min(edge(outer.y + outer.h - 1), o.y + o.h - 1);
    const Rect inner = intersect(area, {ix0, iy0, ix1 - ix0, iy1 - iy0});
    fill(area, kBorder);
    if (p.hasTitleBar()) {
      const Rect bar{p.x() + 1, p.y() + 1, p.width(), kTitleBarHeight};
      const Rect barArea = intersect(inner, scaledRect(bar, s));
      fill(barArea, kTitleColour);
      FontSpec font{"MS Sans Serif", 8, kBold};
      const int textY = std::max(0, (kTitleBarHeight - fonts.metrics(font).cellHeight) / 2);
      fonts.drawTextScaled(frame, s, barArea, bar.x + 4, bar.y + textY, font, p.caption(),
                           kTitleText, kTitleColour, fonts.textWidth(font, p.caption()));
    }
    const int left = p.clientLeft(), top = p.clientTop();
    const Rect client = intersect(inner, scaledRect({left, top, p.width(), p.height()}, s));
    fill(client, kFaceGrey);
    for (const PanelOp& op : p.ops()) {
      if (op.area.empty()) continue;
      if (op.kind == PanelOp::Kind::Text) {
        fonts.drawTextScaled(frame, s, client, left + op.x, top + op.y, op.font, op.text, op.fg,
                             op.bg, op.width);
        continue;
      }
      const Rect r{left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1};
      if (op.fill) fill(intersect(client, scaledRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, s)), *op.fill);
      const Rect edges[4] = {{r.x, r.y, r.w, 1},
                             {r.x, r.y + r.h - 1, r.w, 1},
                             {r.x, r.y, 1, r.h},
                             {r.x + r.w - 1, r.y, 1, r.h}};
      for (const Rect& e : edges) fill(intersect(client, line(e)), op.outline);
    }
  }
};

}  // namespace

namespace {

bool sameOp(const PanelOp& a, const PanelOp& b) {
  if (a.kind != b.kind || !(a.area == b.area)) return false;
  if (a.kind == PanelOp::Kind::Box)
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.outline == b.outline &&
           a.fill == b.fill;
  return a.x == b.x && a.y == b.y && a.width == b.width && a.fg == b.fg && a.bg == b.bg &&
         a.font == b.font && a.text == b.text;
}

}  // namespace

const Image& Renderer::compose(const Display& display, double scale) {
  const double s = clampFrameScale(scale);
  if (s == 1.0) return compose(display);
  State& st = *state_;
  const int w = scaledEdge(kFrameWidth, s), h = scaledEdge(kFrameHeight, s);
  bool whole = !st.scaledDrawn || st.scaledDisplay != &display;
  if (st.scaledFrame.width() != w || st.scaledFrame.height() != h || st.scale != s) {
    st.scaledFrame = Image(w, h, kWhite);
    st.scaledCells.clear();
    st.scaledShows.clear();
    st.scale = s;
    whole = true;
  }
  std::vector<std::uint64_t> shows = st.scaledState(display);
  if (!whole && shows == st.scaledShows) return st.scaledFrame;
  st.scaledShows = std::move(shows);
  const Rect frameRect{0, 0, w, h};
  ScaledPainter paint{fonts_, st.scaledFrame, s, st.scaledCells, frameRect};
  // What changed, in frame pixels: the rows whose cells changed, the panels that opened,
  // closed, moved or changed places in the stack (where they were and are), and within a
  // panel the operations dropped and added (their painted boxes with a margin, since glyphs
  // drawn at s reach a little further than s times their reach at scale 1).
  std::vector<Rect> dirty;
  const TextConsole& console = display.console;
  for (int row = 1; row <= kShownRows; ++row) {
    const int width = row <= console.rows() ? std::min(console.columns(), kConsoleColumns) : -1;
    const std::uint64_t gen = console.rowGeneration(row);
    ConsoleCell* kept = st.scaledRowCells.data() + std::size_t(row) * kConsoleColumns;
    bool changed = whole || st.scaledRowWidth[row] != width;
    if (!changed && gen == st.scaledRowGen[row]) continue;
    st.scaledRowGen[row] = gen;
    st.scaledRowWidth[row] = width;
    if (width > 0) {
      const ConsoleCell* now = console.rowCells(row);
      const std::size_t bytes = sizeof(ConsoleCell) * std::size_t(width);
      if (changed || std::memcmp(kept, now, bytes) != 0) {
        std::memcpy(kept, now, bytes);
        changed = true;
      }
    }
    if (changed && !whole) {
      const int y0 = scaledEdge(kGridTop + kCellHeight * (row - 1), s);
      dirty.push_back({0, y0, w, scaledEdge(kGridTop + kCellHeight * row, s) - y0});
    }
  }
  const int margin = static_cast<int>(std::ceil(2 * s)) + 2;
  const auto& panels = display.panels();
  std::vector<State::ScaledPanel> next;
  next.reserve(panels.size());
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const Panel& p = *panels[i];
    auto old = std::find_if(st.scaledPanels.begin(), st.scaledPanels.end(),
                            [&](const State::ScaledPanel& k) { return k.handle == p.handle(); });
    State::ScaledPanel k;
    const bool had = old != st.scaledPanels.end();
    if (had) k = std::move(*old);
    next.push_back({});
    State::ScaledPanel& n = next.back();
    n.handle = p.handle();
    n.outer = p.outerRect();
    n.caption = p.caption();
    n.generation = p.generation();
    if (whole) {
      n.ops = p.ops();
      continue;
    }
    if (!had || !(k.outer == n.outer) || k.caption != n.caption) {
      if (had) dirty.push_back(scaledRect(k.outer, s));
      dirty.push_back(scaledRect(n.outer, s));
      n.ops = p.ops();
      continue;
    }
    if (k.generation == n.generation) {
      n.ops = std::move(k.ops);
      continue;
    }
    // The log drops covered operations and appends new ones.
    const std::vector<PanelOp>& now = p.ops();
    std::size_t j = 0;
    auto mark = [&](const PanelOp& op) {
      if (op.area.empty()) return;
      Rect r = scaledRect({p.clientLeft() + op.area.x, p.clientTop() + op.area.y, op.area.w,
                           op.area.h},
                          s);
      dirty.push_back({r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin});
    };
    for (const PanelOp& op : k.ops) {
      if (j < now.size() && sameOp(op, now[j]))
        ++j;
      else
        mark(op);
    }
    for (std::size_t m = j; m < now.size(); ++m) mark(now[m]);
    n.ops = now;
  }
  if (!whole) {
    // Panels that closed, or whose place in the stack changed.
    for (const auto& k : st.scaledPanels) {
      const bool stays = std::any_of(next.begin(), next.end(),
                                     [&](const State::ScaledPanel& n) { return n.handle == k.handle; });
      if (!stays) dirty.push_back(scaledRect(k.outer, s));
    }
    std::vector<int> before, after;
    for (const auto& k : st.scaledPanels)
      if (std::any_of(next.begin(), next.end(), [&](const auto& n) { return n.handle == k.handle; }))
        before.push_back(k.handle);
    for (const auto& n : next)
      if (std::any_of(st.scaledPanels.begin(), st.scaledPanels.end(),
                      [&](const auto& k) { return k.handle == n.handle; }))
        after.push_back(n.handle);
    if (before != after)
      for (const auto& n : next) dirty.push_back(scaledRect(n.outer, s));
  }
  st.scaledPanels = std::move(next);
  st.scaledDisplay = &display;
  st.scaledDrawn = true;
  if (whole) dirty.assign(1, frameRect);
  // Many scattered changes: their one bounding box.
  if (dirty.size() > 48) {
    Rect b = dirty.front();
    for (const Rect& r : dirty) {
      const int x0 = std::min(b.x, r.x), y0 = std::min(b.y, r.y);
      b = {x0, y0, std::max(b.x + b.w, r.x + r.w) - x0, std::max(b.y + b.h, r.y + r.h) - y0};
    }
    dirty.assign(1, b);
  }
  for (const Rect& d : dirty) {
    paint.region = intersect(d, frameRect);
    if (paint.region.empty()) continue;
    paint.console(display.console, panels);
    for (const auto& p : panels) paint.panel(*p);
  }
  return st.scaledFrame;
}

}  // namespace ventrask
