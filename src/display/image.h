// An RGB pixel image, row-major, clipped writes.
#pragma once

#include <vector>

#include "display/geometry.h"

namespace ventrask {

// px_ holds w_ * h_ pixels when both sides are positive and none otherwise, so index is valid only
// for points that pass inside.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgb fill) : w_(width), h_(height), px_(size(width, height), fill) {}

  int width() const { return w_; }
  int height() const { return h_; }
  Rgb at(int x, int y) const { return inside(x, y) ? px_[index(x, y)] : Rgb{}; }
  void set(int x, int y, Rgb c) {
    if (inside(x, y)) px_[index(x, y)] = c;
  }
  // Fills the part of r that lies inside the image.
  void fill(Rect r, Rgb c);
  const Rgb* data() const { return px_.data(); }
  Rgb* data() { return px_.data(); }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }

 private:
  // Widening before multiplying keeps the product out of int; a negative side would otherwise
  // become a huge count.
  static std::size_t size(int w, int h) { return w > 0 && h > 0 ? std::size_t(w) * h : 0; }
  std::size_t index(int x, int y) const { return std::size_t(y) * w_ + x; }
  int w_ = 0, h_ = 0;
  std::vector<Rgb> px_;
};

inline void Image::fill(Rect r, Rgb c) {
  // Clipping both ends first lets the loop write without calling inside: x = -2 with w = 5 paints
  // columns 0 to 2.
  int x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
  int x1 = r.x + r.w > w_ ? w_ : r.x + r.w, y1 = r.y + r.h > h_ ? h_ : r.y + r.h;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) px_[index(x, y)] = c;
}

}  // namespace ventrask
