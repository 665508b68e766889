// Small value types of the screen and the fixed geometry that ties console cells to pixels:
// cells are 8 x 12 pixels, the grid starts 22 pixels below the top of the screen.
#pragma once

#include <cmath>
#include <cstdint>

namespace ventrask {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
// The platform's face colour: the light grey of a new panel.
inline constexpr Rgb kFaceGrey{240, 240, 240};

// A console cell, 1-based; (0, 0) is "no click yet".
struct CellPoint {
  int column = 0;
  int row = 0;
  friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
  bool covers(const Rect& o) const {
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr int kConsoleRows = 125;
inline constexpr int kConsoleColumns = 200;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 12;
inline constexpr int kGridTop = 22;
// The frame the window shows: the 22-pixel band and console rows 1 to 66.
inline constexpr int kFrameWidth = 1600;
inline constexpr int kFrameHeight = 814;
// Height of a captioned panel's title bar, above its client area.
inline constexpr int kTitleBarHeight = 20;

// Screen pixel of the centre of a cell.
inline constexpr int cellCentreX(int column) { return kCellWidth * (column - 1) + kCellWidth / 2; }
inline constexpr int cellCentreY(int row) { return kGridTop + kCellHeight * (row - 1) + kCellHeight / 2; }

// The cell under a screen pixel (may lie outside the console).
inline constexpr CellPoint cellAt(int px, int py) {
  int col = px >= 0 ? px / kCellWidth + 1 : 0;
  int row = py >= kGridTop ? (py - kGridTop) / kCellHeight + 1 : 0;
  return {col, row};
}

// The frame can be composed at a scale s: a frame coordinate v (at scale 1) lands on pixel
// edge floor(v * s + 0.5), so neighbouring cells and rectangles meet without gaps. Scales are
// held to this range so a frame's size stays bounded.
inline constexpr double kMinFrameScale = 0.25;
inline constexpr double kMaxFrameScale = 4.0;

// A scale that is not a positive number is taken as 1.
inline double clampFrameScale(double s) {
  if (!(s > 0) || std::isinf(s)) return s > 0 ? kMaxFrameScale : 1.0;
  return s < kMinFrameScale ? kMinFrameScale : s > kMaxFrameScale ? kMaxFrameScale : s;
}

inline int scaledEdge(int v, double s) {
  const double e = std::floor(v * s + 0.5);
  return e > (1 << 30) ? (1 << 30) : e < -(1 << 30) ? -(1 << 30) : static_cast<int>(e);
}

inline Rect scaledRect(Rect r, double s) {
  const int x0 = scaledEdge(r.x, s), y0 = scaledEdge(r.y, s);
  return {x0, y0, scaledEdge(r.x + r.w, s) - x0, scaledEdge(r.y + r.h, s) - y0};
}

// The scale-1 coordinate whose scaled span [edge(v), edge(v + 1)) holds pixel p (a coordinate
// whose span is empty at scales below 1 is passed over).
inline int unscaledCoordinate(int p, double s) {
  int v = static_cast<int>(std::floor((p + 0.5) / s));
  while (scaledEdge(v + 1, s) <= p) ++v;
  while (v > -(1 << 28) && scaledEdge(v, s) > p) --v;
  return v;
}

// The cell under a pixel of a frame composed at scale s.
inline CellPoint cellAtScaled(int px, int py, double s) {
  return cellAt(unscaledCoordinate(px, s), unscaledCoordinate(py, s));
}

}  // namespace ventrask
