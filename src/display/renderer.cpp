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

bool sameOp(const PanelOp& a, const PanelOp& b) {
  if (a.kind != b.kind || !(a.area == b.area)) return false;
  if (a.kind == PanelOp::Kind::Box)
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.outline == b.outline &&
           a.fill == b.fill;
  return a.x == b.x && a.y == b.y && a.width == b.width && a.fg == b.fg && a.bg == b.bg &&
         a.font == b.font && a.text == b.text;
}

std::uint64_t opHash(const PanelOp& op) {
  std::uint64_t h = op.kind == PanelOp::Kind::Box ? 0x51ed27u : 0x9e37u;
  auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  };
  auto rgb = [](Rgb c) { return (std::uint64_t(c.r) << 16) | (std::uint64_t(c.g) << 8) | c.b; };
  mix((std::uint64_t(std::uint32_t(op.area.x)) << 32) | std::uint32_t(op.area.y));
  mix((std::uint64_t(std::uint32_t(op.area.w)) << 32) | std::uint32_t(op.area.h));
  if (op.kind == PanelOp::Kind::Box) {
    mix((std::uint64_t(std::uint32_t(op.x1)) << 32) | std::uint32_t(op.y1));
    mix((std::uint64_t(std::uint32_t(op.x2)) << 32) | std::uint32_t(op.y2));
    mix(rgb(op.outline) | (op.fill ? (rgb(*op.fill) | (1ull << 24)) << 25 : 0));
    return h;
  }
  mix((std::uint64_t(std::uint32_t(op.x)) << 32) | std::uint32_t(op.y));
  mix((rgb(op.fg) << 24) | rgb(op.bg));
  mix((std::uint64_t(std::uint32_t(op.width)) << 32) | (std::uint32_t(op.font.points) << 8) |
      std::uint32_t(op.font.style & 0xff));
  mix(std::hash<std::string_view>{}(op.font.face));
  mix(std::hash<std::string_view>{}(op.text));
  return h;
}

// Matches a panel's log before and now: for each operation now, the index of the equal one
// before that it stands for, or -1 for a new one. Equal operations are matched in order
// (each to the first equal one after the last matched), so a pixel that only matched
// operations paint is painted by the same operations in the same order, and is unchanged:
// what changed lies in the boxes of the operations left unmatched on either side.
std::vector<int> matchOps(const std::vector<PanelOp>& before, const std::vector<PanelOp>& now) {
  std::vector<std::pair<std::uint64_t, int>> keys(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) keys[i] = {opHash(before[i]), int(i)};
  std::sort(keys.begin(), keys.end());
  std::vector<int> match(now.size(), -1);
  int last = -1;
  for (std::size_t j = 0; j < now.size(); ++j) {
    const std::uint64_t h = opHash(now[j]);
    for (auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(h, last + 1));
         it != keys.end() && it->first == h; ++it)
      if (sameOp(before[std::size_t(it->second)], now[j])) {
        match[j] = last = it->second;
        break;
      }
  }
  return match;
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
    // Per operation, in frame pixels at the scale: the box it may paint, and the box it
    // paints opaquely (a filled box's inside, a text's cells), both inside the client area.
    std::vector<Rect> bounds, covers;
    // Per band of kBand frame rows, the operations whose box reaches into it, in order.
    std::vector<std::vector<int>> bands;
  };
  const Display* scaledDisplay = nullptr;
  std::vector<std::uint64_t> scaledRowGen = std::vector<std::uint64_t>(kShownRows + 1, 0);
  std::vector<ConsoleCell> scaledRowCells =
      std::vector<ConsoleCell>((kShownRows + 1) * kConsoleColumns);
  std::vector<int> scaledRowWidth = std::vector<int>(kShownRows + 1, -2);
  std::vector<ScaledPanel> scaledPanels;
  bool scaledDrawn = false;
  // Scratch: the box of the changes in each tile, and the tiles that hold one.
  std::vector<Rect> dirtyBoxes;
  std::vector<int> dirtyTouched;
  // The last compose's damage; with closeDamage, the scale-1 logs of the panels drawn.
  std::vector<Rect> damage;
  bool closeDamage = false;
  std::map<int, std::vector<PanelOp>> panelOps;  // by handle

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

  // Records the row's present cells; true when they differ from those last recorded. The
  // columns (1-based) between first and last then hold every cell that changed.
  bool rowChanged(const TextConsole& console, int row, int* first = nullptr, int* last = nullptr) {
    const int width = row <= console.rows() ? std::min(console.columns(), kConsoleColumns) : -1;
    ConsoleCell* kept = drawnCells.data() + std::size_t(row) * kConsoleColumns;
    bool changed = drawnWidth[row] != width;
    drawnWidth[row] = width;
    if (first) *first = 1, *last = kConsoleColumns;
    static_assert(std::has_unique_object_representations_v<ConsoleCell>, "cells compare as bytes");
    if (width > 0) {
      const ConsoleCell* now = console.rowCells(row);
      const std::size_t bytes = sizeof(ConsoleCell) * std::size_t(width);
      if (changed || std::memcmp(kept, now, bytes) != 0) {
        if (!changed && first) {
          int a = 0, b = width - 1;
          while (std::memcmp(kept + a, now + a, sizeof(ConsoleCell)) == 0) ++a;
          while (std::memcmp(kept + b, now + b, sizeof(ConsoleCell)) == 0) --b;
          *first = a + 1;
          *last = b + 1;
        }
        std::memcpy(kept, now, bytes);
        changed = true;
      }
    }
    return changed;
  }
};

Renderer::Renderer(Fonts& fonts) : fonts_(fonts), state_(std::make_unique<State>(fonts)) {}
Renderer::~Renderer() = default;

const std::vector<Rect>& Renderer::damage() const {
  return state_->damage;
}

void Renderer::findCloseDamage(bool on) {
  if (on == state_->closeDamage) return;
  state_->closeDamage = on;
  state_->panelOps.clear();
  state_->drawn = false;  // the logs are taken at the next whole frame
}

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
  s.damage.clear();
  if (full) {
    s.damage.push_back({0, 0, kFrameWidth, kFrameHeight});
    s.panelOps.clear();
    if (s.closeDamage)
      for (const auto& p : panels) s.panelOps[p->handle()] = p->ops();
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
    s.damage.insert(s.damage.end(), closed.begin(), closed.end());
    std::erase_if(s.panelOps, [&](const auto& kept) {
      return std::none_of(panels.begin(), panels.end(),
                          [&](const auto& p) { return p->handle() == kept.first; });
    });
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
    int first = 1, last = kConsoleColumns;
    if (!s.rowChanged(console, row, &first, &last)) continue;
    Rect band{0, kGridTop + kCellHeight * (row - 1), kFrameWidth, kCellHeight};
    // A row wholly under one panel needs no redraw.
    bool hidden = std::any_of(panels.begin(), panels.end(),
                              [&](const auto& p) { return p->outerRect().covers(band); });
    if (hidden) continue;
    paint.consoleRow(row);
    paint.panelsFrom(0, band, &moved);
    // A cell's pixels lie inside it, so only the changed cells' columns changed.
    s.damage.push_back(intersect(
        {kCellWidth * (first - 1), band.y, kCellWidth * (last - first + 1), kCellHeight},
        {0, 0, kFrameWidth, kFrameHeight}));
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (!moved[i]) continue;
    const Panel& p = *panels[i];
    s.panelGenerations[p.handle()] = p.generation();
    paint.panelsFrom(i, p.outerRect());
    auto kept = s.closeDamage ? s.panelOps.find(p.handle()) : s.panelOps.end();
    if (kept == s.panelOps.end()) {
      s.damage.push_back(p.outerRect());
      if (s.closeDamage) s.panelOps[p.handle()] = p.ops();
      continue;
    }
    // The panel's image is what its log paints: it changed only where the operations the
    // log dropped or added painted.
    const std::vector<int> match = matchOps(kept->second, p.ops());
    std::vector<bool> stays(kept->second.size(), false);
    const Rect client{p.clientLeft(), p.clientTop(), p.width(), p.height()};
    auto mark = [&](const PanelOp& op) {
      s.damage.push_back(intersect(
          client, {client.x + op.area.x, client.y + op.area.y, op.area.w, op.area.h}));
    };
    for (std::size_t j = 0; j < match.size(); ++j) {
      if (match[j] >= 0)
        stays[std::size_t(match[j])] = true;
      else
        mark(p.ops()[j]);
    }
    for (std::size_t k = 0; k < stays.size(); ++k)
      if (!stays[k]) mark(kept->second[k]);
    kept->second = p.ops();
  }
  std::erase_if(s.damage, [](const Rect& r) { return r.empty(); });
  return s.frame;
}

namespace {

// Rows of the scaled frame per band of a panel's operation index.
constexpr int kBand = 32;
// Side of the tiles the changed regions are gathered in before they are drawn.
constexpr int kTile = 16;

// Where a panel lies in a frame at scale s: its outer rectangle, the part the border leaves
// (at scales below 1 the border keeps a pixel on every side), its title bar and its client
// area, the last three inside the first.
struct ScaledPlace {
  Rect outer, inner, bar, client;
  ScaledPlace(const Panel& p, double s) {
    const Rect o = p.outerRect();
    outer = scaledRect(o, s);
    const int ix0 = std::max(scaledEdge(o.x + 1, s), outer.x + 1);
    const int iy0 = std::max(scaledEdge(o.y + 1, s), outer.y + 1);
    const int ix1 = std::min(scaledEdge(o.x + o.w - 1, s), outer.x + outer.w - 1);
    const int iy1 = std::min(scaledEdge(o.y + o.h - 1, s), outer.y + outer.h - 1);
    inner = intersect(outer, {ix0, iy0, ix1 - ix0, iy1 - iy0});
    bar = p.hasTitleBar() ? intersect(inner, scaledRect({p.x() + 1, p.y() + 1, p.width(), kTitleBarHeight}, s))
                          : Rect{};
    client = intersect(inner, scaledRect({p.clientLeft(), p.clientTop(), p.width(), p.height()}, s));
  }
};

// A scaled line of a 1-pixel scale-1 strip: never thinner than a pixel.
Rect scaledLine(Rect r, double s) {
  Rect q = scaledRect(r, s);
  q.w = std::max(q.w, 1);
  q.h = std::max(q.h, 1);
  return q;
}

Rect unite(Rect a, Rect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// Where an operation of the panel may paint at s, and what it paints opaquely.
void measureOp(Fonts& fonts, double s, const Panel& p, const ScaledPlace& place, int frameWidth,
               const PanelOp& op, Rect& bound, Rect& cover) {
  bound = cover = {};
  if (op.area.empty()) return;
  const int left = p.clientLeft(), top = p.clientTop();
  if (op.kind == PanelOp::Kind::Text) {
    bound = intersect(place.client, fonts.textBoundsScaled(s, left + op.x, top + op.y, op.font,
                                                           op.text, op.width, frameWidth));
    cover = intersect(place.client,
                      fonts.textCellsScaled(s, left + op.x, top + op.y, op.font, op.text, op.width));
    return;
  }
  const Rect r{left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1};
  Rect b;
  if (op.fill) b = cover = intersect(place.client, scaledRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, s));
  const Rect edges[4] = {{r.x, r.y, r.w, 1}, {r.x, r.y + r.h - 1, r.w, 1}, {r.x, r.y, 1, r.h},
                         {r.x + r.w - 1, r.y, 1, r.h}};
  for (const Rect& e : edges) b = unite(b, intersect(place.client, scaledLine(e, s)));
  bound = b;
}

// Draws a frame at a scale other than 1, inside a region: the console and then every panel,
// replaying its operations at the scale (the log holds every operation that still shows, in
// order, so replaying it over the face colour gives the panel's image at any scale). Only
// what can show in the region is drawn: nothing below the topmost panel that covers it, and
// in a panel nothing below the topmost operation that paints all of it opaquely.
struct ScaledPainter {
  Fonts& fonts;
  Image& frame;
  double s;
  std::unordered_map<std::uint64_t, std::vector<Rgb>>& cells;
  // Only pixels inside region are painted; painting a region gives the pixels a whole
  // frame has there, since every step paints pixel by pixel over what lies below.
  Rect region;
  std::vector<int> gathered;  // scratch

  int edge(int v) const { return scaledEdge(v, s); }

  Rect clipToFrame(Rect r) const {
    return intersect(intersect(r, {0, 0, frame.width(), frame.height()}), region);
  }
  void fill(Rect r, Rgb c) { frame.fill(intersect(r, region), c); }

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
  // rectangle. Only the rows and columns the region meets are visited.
  void console(const TextConsole& console, const std::vector<std::unique_ptr<Panel>>& panels) {
    fill({0, 0, frame.width(), edge(kGridTop)}, kWhite);
    const Rect r = clipToFrame({0, 0, frame.width(), frame.height()});
    if (r.empty()) return;
    std::vector<Rect> covers;
    for (const auto& p : panels) covers.push_back(scaledRect(p->outerRect(), s));
    // The first column whose cell reaches right of the region's left edge.
    int firstCol = std::clamp(static_cast<int>(r.x / (kCellWidth * s)), 1, kConsoleColumns);
    while (firstCol > 1 && edge(kCellWidth * (firstCol - 1)) > r.x) --firstCol;
    while (firstCol < kConsoleColumns && edge(kCellWidth * firstCol) <= r.x) ++firstCol;
    for (int row = 1; row <= kShownRows; ++row) {
      const int y0 = edge(kGridTop + kCellHeight * (row - 1));
      const int ch = edge(kGridTop + kCellHeight * row) - y0;
      if (y0 >= r.y + r.h || y0 + ch <= r.y) continue;
      const int ys = std::max(y0, r.y), ye = std::min({y0 + ch, r.y + r.h, frame.height()});
      const ConsoleCell* rowCells = row <= console.rows() ? console.rowCells(row) : nullptr;
      for (int col = firstCol; col <= kConsoleColumns; ++col) {
        const int x0 = edge(kCellWidth * (col - 1));
        if (x0 >= r.x + r.w) break;
        const int cw = edge(kCellWidth * col) - x0;
        if (cw <= 0 || ch <= 0 || x0 + cw <= r.x) continue;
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

  // The operations of the panel whose box may reach into area, in order.
  const std::vector<int>& opsIn(const Renderer::State::ScaledPanel& sp, Rect area) {
    const int b0 = std::max(0, area.y / kBand);
    const int b1 = std::min(int(sp.bands.size()) - 1, (area.y + area.h - 1) / kBand);
    gathered.clear();
    if (b0 == b1) return sp.bands[std::size_t(b0)];
    for (int b = b0; b <= b1; ++b)
      gathered.insert(gathered.end(), sp.bands[std::size_t(b)].begin(), sp.bands[std::size_t(b)].end());
    std::sort(gathered.begin(), gathered.end());
    gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
    return gathered;
  }

  void panel(const Panel& p, const Renderer::State::ScaledPanel& sp) {
    const ScaledPlace place(p, s);
    const Rect area = clipToFrame(place.outer);
    if (area.empty() || sp.bands.empty()) return;
    const std::vector<int>& ops = opsIn(sp, area);
    // Below an operation that paints all of the area opaquely nothing shows.
    std::size_t start = 0;
    bool covered = false;
    for (std::size_t k = ops.size(); k-- > 0;)
      if (sp.covers[std::size_t(ops[k])].covers(area)) {
        start = k;
        covered = true;
        break;
      }
    const Rect client = intersect(area, place.client);
    if (!covered) {
      // The border is what the title bar and the client area leave of the outer rectangle.
      fill(area, kBorder);
      if (p.hasTitleBar()) {
        const Rect bar{p.x() + 1, p.y() + 1, p.width(), kTitleBarHeight};
        const Rect barArea = intersect(area, place.bar);
        fill(barArea, kTitleColour);
        FontSpec font{"MS Sans Serif", 8, kBold};
        const int textY = std::max(0, (kTitleBarHeight - fonts.metrics(font).cellHeight) / 2);
        fonts.drawTextScaled(frame, s, barArea, bar.x + 4, bar.y + textY, font, p.caption(),
                             kTitleText, kTitleColour, fonts.textWidth(font, p.caption()));
      }
      fill(client, kFaceGrey);
    }
    const int left = p.clientLeft(), top = p.clientTop();
    for (std::size_t k = start; k < ops.size(); ++k) {
      const std::size_t i = std::size_t(ops[k]);
      if (intersect(sp.bounds[i], area).empty()) continue;
      const PanelOp& op = sp.ops[i];
      if (op.kind == PanelOp::Kind::Text) {
        fonts.drawTextScaled(frame, s, client, left + op.x, top + op.y, op.font, op.text, op.fg,
                             op.bg, op.width);
        continue;
      }
      const Rect r{left + op.x1, top + op.y1, op.x2 - op.x1, op.y2 - op.y1};
      if (op.fill)
        fillBelow(intersect(client, scaledRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, s)), *op.fill,
                  sp, ops, k + 1);
      const Rect edges[4] = {{r.x, r.y, r.w, 1},
                             {r.x, r.y + r.h - 1, r.w, 1},
                             {r.x, r.y, 1, r.h},
                             {r.x + r.w - 1, r.y, 1, r.h}};
      for (const Rect& e : edges) fill(intersect(client, scaledLine(e, s)), op.outline);
    }
  }

  // A box's fill, left out where a later operation paints opaquely anyway (a list's texts
  // over its box): what lies between only blends into pixels that operation then replaces.
  void fillBelow(Rect r, Rgb c, const Renderer::State::ScaledPanel& sp, const std::vector<int>& ops,
                 std::size_t later) {
    r = intersect(r, region);
    if (r.empty()) return;
    pieces.assign(1, r);
    for (std::size_t k = later; k < ops.size() && pieces.size() <= 32; ++k) {
      const Rect cover = sp.covers[std::size_t(ops[k])];
      if (intersect(cover, r).empty()) continue;
      split.clear();
      for (const Rect& p : pieces) {
        const Rect o = intersect(p, cover);
        if (o.empty()) {
          split.push_back(p);
          continue;
        }
        // What of p lies above, below, left and right of the cover.
        const Rect parts[4] = {{p.x, p.y, p.w, o.y - p.y},
                               {p.x, o.y + o.h, p.w, p.y + p.h - o.y - o.h},
                               {p.x, o.y, o.x - p.x, o.h},
                               {o.x + o.w, o.y, p.x + p.w - o.x - o.w, o.h}};
        for (const Rect& q : parts)
          if (!q.empty()) split.push_back(q);
      }
      std::swap(pieces, split);
    }
    for (const Rect& p : pieces) frame.fill(p, c);
  }
  std::vector<Rect> pieces, split;  // scratch
};

// The boxes of the operations, and the bands that index them, for a frame of this height.
void indexOps(Renderer::State::ScaledPanel& sp, int frameHeight) {
  sp.bands.assign(std::size_t((frameHeight + kBand - 1) / kBand), {});
  if (sp.bands.empty()) return;
  for (std::size_t i = 0; i < sp.bounds.size(); ++i) {
    const Rect b = intersect(sp.bounds[i], {0, 0, 1 << 30, frameHeight});
    if (b.empty()) continue;
    for (int band = b.y / kBand; band <= (b.y + b.h - 1) / kBand; ++band)
      sp.bands[std::size_t(band)].push_back(int(i));
  }
}

// The changed regions as a few rectangles: the kTile tiles they touch, runs of them in a tile
// row, runs of the same columns in consecutive tile rows merged, each shrunk to the box of
// the changes in its tiles (a region may so hold pixels that did not change, never the
// other way round). boxes is scratch, left empty.
std::vector<Rect> gatherRegions(const std::vector<Rect>& dirty, int w, int h,
                                std::vector<Rect>& boxes, std::vector<int>& touched) {
  const int across = (w + kTile - 1) / kTile, down = (h + kTile - 1) / kTile;
  boxes.resize(std::size_t(across) * down);
  touched.clear();
  int top = down, bottom = -1;
  for (const Rect& d : dirty) {
    const Rect r = intersect(d, {0, 0, w, h});
    if (r.empty()) continue;
    top = std::min(top, r.y / kTile);
    bottom = std::max(bottom, (r.y + r.h - 1) / kTile);
    for (int ty = r.y / kTile; ty <= (r.y + r.h - 1) / kTile; ++ty)
      for (int tx = r.x / kTile; tx <= (r.x + r.w - 1) / kTile; ++tx) {
        Rect& b = boxes[std::size_t(ty) * across + tx];
        if (b.empty()) touched.push_back(ty * across + tx);
        b = unite(b, intersect(r, {tx * kTile, ty * kTile, kTile, kTile}));
      }
  }
  std::vector<Rect> out;
  // Open runs: their tile columns and the box of their changes.
  struct Run {
    int tx0, tx1;
    Rect box;
  };
  std::vector<Run> open, next;
  for (int ty = top; ty <= bottom + 1 && bottom >= 0; ++ty) {
    next.clear();
    if (ty <= bottom) {
      const Rect* row = boxes.data() + std::size_t(ty) * across;
      for (int tx = 0; tx < across;) {
        if (row[tx].empty()) {
          ++tx;
          continue;
        }
        Run run{tx, tx, {}};
        for (; run.tx1 < across && !row[run.tx1].empty(); ++run.tx1) run.box = unite(run.box, row[run.tx1]);
        auto same = std::find_if(open.begin(), open.end(),
                                 [&](const Run& o) { return o.tx0 == run.tx0 && o.tx1 == run.tx1; });
        if (same != open.end()) {
          run.box = unite(run.box, same->box);
          open.erase(same);
        }
        tx = run.tx1;
        next.push_back(run);
      }
    }
    for (const Run& o : open) out.push_back(o.box);
    std::swap(open, next);
  }
  for (int t : touched) boxes[std::size_t(t)] = {};
  return out;
}

}  // namespace

const Image& Renderer::compose(const Display& display, double scale) {
  const double s = clampFrameScale(scale);
  if (s == 1.0) return compose(display);
  State& st = *state_;
  st.damage.clear();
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
  // What changed, in frame pixels: the rows whose cells changed, the panels that opened,
  // closed, moved or changed places in the stack (where they were and are), and within a
  // panel the boxes of the operations its log dropped and added.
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
    int first = 1, last = kConsoleColumns;
    if (width > 0) {
      const ConsoleCell* now = console.rowCells(row);
      const std::size_t bytes = sizeof(ConsoleCell) * std::size_t(width);
      if (changed || std::memcmp(kept, now, bytes) != 0) {
        if (!changed) {
          // A cell's pixels lie inside it: only the changed cells' columns are drawn again.
          first = 0, last = width - 1;
          while (std::memcmp(kept + first, now + first, sizeof(ConsoleCell)) == 0) ++first;
          while (std::memcmp(kept + last, now + last, sizeof(ConsoleCell)) == 0) --last;
          ++first, ++last;
        }
        std::memcpy(kept, now, bytes);
        changed = true;
      }
    }
    if (changed && !whole) {
      const int y0 = scaledEdge(kGridTop + kCellHeight * (row - 1), s);
      const int x0 = scaledEdge(kCellWidth * (first - 1), s);
      dirty.push_back({x0, y0, scaledEdge(kCellWidth * last, s) - x0,
                       scaledEdge(kGridTop + kCellHeight * row, s) - y0});
    }
  }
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
    const bool samePlace = had && k.outer == n.outer && k.caption == n.caption;
    if (samePlace && k.generation == n.generation && !whole) {
      n.ops = std::move(k.ops);
      n.bounds = std::move(k.bounds);
      n.covers = std::move(k.covers);
      n.bands = std::move(k.bands);
      continue;
    }
    const ScaledPlace place(p, s);
    const std::vector<PanelOp>& now = p.ops();
    // Operations kept from before keep their boxes (the panel lies where it did).
    const std::vector<int> match =
        samePlace && !whole ? matchOps(k.ops, now) : std::vector<int>(now.size(), -1);
    n.bounds.resize(now.size());
    n.covers.resize(now.size());
    std::vector<bool> stays(k.ops.size(), false);
    for (std::size_t j = 0; j < now.size(); ++j) {
      if (match[j] >= 0) {
        stays[std::size_t(match[j])] = true;
        n.bounds[j] = k.bounds[std::size_t(match[j])];
        n.covers[j] = k.covers[std::size_t(match[j])];
        continue;
      }
      measureOp(fonts_, s, p, place, w, now[j], n.bounds[j], n.covers[j]);
      if (samePlace && !whole) dirty.push_back(n.bounds[j]);
    }
    if (samePlace && !whole)
      for (std::size_t m = 0; m < k.ops.size(); ++m)
        if (!stays[m]) dirty.push_back(k.bounds[m]);
    n.ops = now;
    indexOps(n, h);
    if (!samePlace && !whole) {
      if (had) dirty.push_back(scaledRect(k.outer, s));
      dirty.push_back(scaledRect(n.outer, s));
    }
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
  st.damage = whole ? std::vector<Rect>{frameRect} : gatherRegions(dirty, w, h, st.dirtyBoxes, st.dirtyTouched);
  ScaledPainter paint{fonts_, st.scaledFrame, s, st.scaledCells, frameRect, {}, {}, {}};
  for (const Rect& d : st.damage) {
    paint.region = intersect(d, frameRect);
    if (paint.region.empty()) continue;
    // Nothing below the topmost panel that covers the region shows.
    std::size_t firstPanel = 0;
    bool covered = false;
    for (std::size_t i = panels.size(); i-- > 0;)
      if (scaledRect(panels[i]->outerRect(), s).covers(paint.region)) {
        firstPanel = i;
        covered = true;
        break;
      }
    if (!covered) paint.console(display.console, panels);
    for (std::size_t i = firstPanel; i < panels.size(); ++i)
      paint.panel(*panels[i], st.scaledPanels[i]);
  }
  return st.scaledFrame;
}

}  // namespace ventrask
