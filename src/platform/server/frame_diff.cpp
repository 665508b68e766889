/*
 * Works out which rectangles of a frame must be sent, on a grid of 32 pixel tiles. changedRects
 * finds changed tiles by comparing two images, while SentFrame::changesTo compares no pixels and
 * relies on the damage it is given plus the regions forget has noted. Both pass their own tile
 * test and shrink step to mergedChanges, which joins tiles into rectangles. SentFrame keeps the
 * last frame size and the owed regions between calls, so each result is expected to reach the
 * receiver.
 */
#include "platform/server/frame_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ventrask {

namespace {

constexpr int kTile = 32;
constexpr std::size_t kMaxRects = 48;

// The bounding box of the differing pixels inside r, or an empty rectangle.
Rect shrink(const Image& a, const Image& b, Rect r) {
  // The box starts inside out, so the first differing pixel sets all four sides; if none differs,
  // x1 stays below x0 and the result is empty.
  int x0 = r.x + r.w, x1 = r.x - 1, y0 = r.y + r.h, y1 = r.y - 1;
  for (int y = r.y; y < r.y + r.h; ++y) {
    const Rgb* pa = a.data() + std::size_t(y) * a.width();
    const Rgb* pb = b.data() + std::size_t(y) * b.width();
    int left = r.x;
    while (left < r.x + r.w && pa[left] == pb[left]) ++left;
    if (left == r.x + r.w) continue;
    // Needs no lower bound: the pixel at left is known to differ, so the scan stops there at the
    // latest.
    int right = r.x + r.w - 1;
    while (pa[right] == pb[right]) --right;
    x0 = std::min(x0, left);
    x1 = std::max(x1, right);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  if (x1 < x0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Both images must have the same size, since one offset computed from a's width serves both.
bool tileDiffers(const Image& a, const Image& b, int x, int y, int w, int h) {
  for (int row = y; row < y + h; ++row) {
    std::size_t at = std::size_t(row) * a.width() + x;
    if (std::memcmp(a.data() + at, b.data() + at, std::size_t(w) * sizeof(Rgb)) != 0) return true;
  }
  return false;
}

}  // namespace

namespace {

// Runs of changed tiles per tile row, merged downwards while their columns match; each
// rectangle then shrunk to what changed in it; many fall back to their bounding box.
template <typename TileDiffers, typename Shrink>
std::vector<Rect> mergedChanges(int w, int h, TileDiffers tileDiffers, Shrink shrinkTo) {
  // open holds the rectangles that reach down to the previous tile row and can still grow; done
  // holds those that can't.
  std::vector<Rect> open, done;
  for (int ty = 0; ty < h; ty += kTile) {
    const int th = std::min(kTile, h - ty);
    std::vector<Rect> runs;
    for (int tx = 0; tx < w; tx += kTile) {
      const int tw = std::min(kTile, w - tx);
      if (!tileDiffers(tx, ty, tw, th)) continue;
      if (!runs.empty() && runs.back().x + runs.back().w == tx)
        runs.back().w += tw;
      else
        runs.push_back({tx, ty, tw, th});
    }
    std::vector<Rect> next;
    for (Rect run : runs) {
      // Only an exact match of x and width merges. Runs at x 32, width 64 in two full rows become
      // one rectangle 64 high; a run of width 96 below them starts a new one.
      auto same = std::find_if(open.begin(), open.end(),
                               [&](const Rect& o) { return o.x == run.x && o.w == run.w; });
      if (same != open.end()) {
        same->h += th;
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back(run);
      }
    }
    // Whatever is still in open found no matching run in this row, so it is finished.
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());

  std::vector<Rect> out;
  for (Rect r : done)
    if (Rect s = shrinkTo(r); s.w > 0) out.push_back(s);
  // Past 48 rectangles a single box covers them all, which sends more pixels but keeps the list
  // short.
  if (out.size() > kMaxRects) {
    Rect box = out.front();
    for (const Rect& r : out) {
      int x1 = std::max(box.x + box.w, r.x + r.w), y1 = std::max(box.y + box.h, r.y + r.h);
      box.x = std::min(box.x, r.x);
      box.y = std::min(box.y, r.y);
      box.w = x1 - box.x;
      box.h = y1 - box.y;
    }
    out.assign(1, box);
  }
  return out;
}

}  // namespace

std::vector<Rect> changedRects(const Image& before, const Image& after) {
  const int w = after.width(), h = after.height();
  if (w <= 0 || h <= 0) return {};
  // Images of different sizes can't be compared pixel by pixel, so the whole new frame counts as
  // changed.
  if (before.width() != w || before.height() != h) return {Rect{0, 0, w, h}};
  return mergedChanges(
      w, h, [&](int x, int y, int tw, int th) { return tileDiffers(before, after, x, y, tw, th); },
      [&](Rect r) { return shrink(before, after, r); });
}

std::vector<Rect> SentFrame::changesTo(const Image& frame, const std::vector<Rect>& damage) {
  const int w = frame.width(), h = frame.height();
  if (w <= 0 || h <= 0) return {};
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    // The full frame returned here already covers every owed region.
    owed_.clear();
    return {Rect{0, 0, w, h}};
  }
  const int tilesAcross = (w + kTile - 1) / kTile, tilesDown = (h + kTile - 1) / kTile;
  // One box per tile in frame coordinates, holding the union of the damage inside that tile; a
  // width of 0 means untouched.
  std::vector<Rect> boxes(std::size_t(tilesAcross) * tilesDown);
  auto add = [&](Rect d) {
    // Clipped to the frame, since an owed or damaged region may reach past its edges and would
    // index outside boxes.
    const int x0 = std::max(d.x, 0), y0 = std::max(d.y, 0);
    const int x1 = std::min(d.x + d.w, w), y1 = std::min(d.y + d.h, h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty)
      for (int tx = x0 / kTile; tx <= (x1 - 1) / kTile; ++tx) {
        // The damage is cut at tile borders: x 30 to 40 gives 30 to 32 in the first tile and 32 to
        // 40 in the second.
        const int bx0 = std::max(x0, tx * kTile), by0 = std::max(y0, ty * kTile);
        const int bx1 = std::min(x1, (tx + 1) * kTile), by1 = std::min(y1, (ty + 1) * kTile);
        Rect& b = boxes[std::size_t(ty) * tilesAcross + tx];
        if (b.w <= 0) {
          b = {bx0, by0, bx1 - bx0, by1 - by0};
          continue;
        }
        const int ux0 = std::min(b.x, bx0), uy0 = std::min(b.y, by0);
        b = {ux0, uy0, std::max(b.x + b.w, bx1) - ux0, std::max(b.y + b.h, by1) - uy0};
      }
  };
  for (const Rect& d : damage) add(d);
  for (const Rect& d : owed_) add(d);
  owed_.clear();

  auto boxOf = [&](int x, int y) -> const Rect& {
    return boxes[std::size_t(y / kTile) * tilesAcross + x / kTile];
  };
  return mergedChanges(
      w, h, [&](int x, int y, int, int) { return boxOf(x, y).w > 0; },
      [&](Rect r) {
        int x0 = r.x + r.w, x1 = r.x - 1, y0 = r.y + r.h, y1 = r.y - 1;
        // Stepping by whole tiles visits each one once, because the merged rectangles start on
        // tile corners.
        for (int y = r.y; y < r.y + r.h; y += kTile)
          for (int x = r.x; x < r.x + r.w; x += kTile) {
            const Rect& b = boxOf(x, y);
            if (b.w <= 0) continue;
            x0 = std::min(x0, b.x);
            x1 = std::max(x1, b.x + b.w - 1);
            y0 = std::min(y0, b.y);
            y1 = std::max(y1, b.y + b.h - 1);
          }
        if (x1 < x0) return Rect{};
        return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
      });
}

// The region is only noted here; the next changesTo clips it and returns it along with the new
// damage, even if its pixels haven't changed.
void SentFrame::forget(Rect region) {
  owed_.push_back(region);
}

}  // namespace ventrask
