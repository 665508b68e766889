#include "platform/server/frame_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ventrask {

namespace {

constexpr int kTile = 32;
// The sent frame's hashes cover runs of this many pixels of a tile's row.
constexpr int kGroup = 8;
constexpr int kGroups = kTile / kGroup;
constexpr std::size_t kMaxRects = 48;

// The bounding box of the differing pixels inside r, or an empty rectangle.
Rect shrink(const Image& a, const Image& b, Rect r) {
  int x0 = r.x + r.w, x1 = r.x - 1, y0 = r.y + r.h, y1 = r.y - 1;
  for (int y = r.y; y < r.y + r.h; ++y) {
    const Rgb* pa = a.data() + std::size_t(y) * a.width();
    const Rgb* pb = b.data() + std::size_t(y) * b.width();
    int left = r.x;
    while (left < r.x + r.w && pa[left] == pb[left]) ++left;
    if (left == r.x + r.w) continue;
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
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());

  std::vector<Rect> out;
  for (Rect r : done)
    if (Rect s = shrinkTo(r); s.w > 0) out.push_back(s);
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

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v;
  h *= kMix;
  return h ^ (h >> 29);
}

// A row segment of a tile: its bytes eight at a time, then the rest.
std::uint64_t hashBytes(const unsigned char* p, std::size_t n) {
  std::uint64_t h = n;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    h = mix(h, v);
  }
  std::uint64_t rest = 0;
  std::memcpy(&rest, p, n);
  return mix(h, rest);
}

// A whole run of 8 pixels (24 bytes) as three words, weighted by odd constants and summed:
// a change of any one word always changes the sum, and the three products are independent,
// so the runs of a row hash at the speed of loading them.
std::uint64_t hashRun(const unsigned char* p) {
  static_assert(kGroup * sizeof(Rgb) == 24);
  std::uint64_t a, b, c;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  std::memcpy(&c, p + 16, 8);
  return a * 0x9E3779B97F4A7C15ull + b * 0xC2B2AE3D27D4EB4Full + c * 0x165667B19E3779F9ull;
}

}  // namespace

std::vector<Rect> changedRects(const Image& before, const Image& after) {
  const int w = after.width(), h = after.height();
  if (w <= 0 || h <= 0) return {};
  if (before.width() != w || before.height() != h) return {Rect{0, 0, w, h}};
  return mergedChanges(
      w, h, [&](int x, int y, int tw, int th) { return tileDiffers(before, after, x, y, tw, th); },
      [&](Rect r) { return shrink(before, after, r); });
}

std::vector<Rect> SentFrame::changesTo(const Image& frame) {
  const int w = frame.width(), h = frame.height();
  if (w <= 0 || h <= 0) return {};
  const int tilesAcross = (w + kTile - 1) / kTile, tilesDown = (h + kTile - 1) / kTile;
  constexpr std::size_t perTile = std::size_t(kTile) * kGroups;
  const bool whole = w != width_ || h != height_;
  if (whole) hashes_.assign(std::size_t(tilesAcross) * tilesDown * perTile, 0);

  // Tile by tile: the new hashes against the kept ones give the tile's changed box, then
  // replace them, so no second copy is ever held.
  std::vector<Rect> boxes(std::size_t(tilesAcross) * tilesDown);
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());
  for (int ty = 0; ty < tilesDown; ++ty)
    for (int tx = 0; tx < tilesAcross; ++tx) {
      const std::size_t tile = std::size_t(ty) * tilesAcross + tx;
      const int x = tx * kTile, y = ty * kTile;
      const int tw = std::min(kTile, w - x), th = std::min(kTile, h - y);
      std::uint64_t* kept = hashes_.data() + tile * perTile;
      int x0 = x + tw, x1 = x - 1, y0 = y + th, y1 = y - 1;
      for (int r = 0; r < th; ++r) {
        const unsigned char* row = bytes + (std::size_t(y + r) * w + x) * sizeof(Rgb);
        for (int g = 0; g * kGroup < tw; ++g) {
          const int n = std::min(kGroup, tw - g * kGroup);
          const unsigned char* run = row + g * kGroup * sizeof(Rgb);
          const std::uint64_t hash =
              n == kGroup ? hashRun(run) : hashBytes(run, std::size_t(n) * sizeof(Rgb));
          std::uint64_t& old = kept[r * kGroups + g];
          if (hash == old) continue;
          old = hash;
          y0 = std::min(y0, y + r);
          y1 = std::max(y1, y + r);
          x0 = std::min(x0, x + g * kGroup);
          x1 = std::max(x1, x + g * kGroup + n - 1);
        }
      }
      if (x1 >= x0) boxes[tile] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
  width_ = w;
  height_ = h;
  if (whole) return {Rect{0, 0, w, h}};

  auto boxOf = [&](int x, int y) -> const Rect& {
    return boxes[std::size_t(y / kTile) * tilesAcross + x / kTile];
  };
  return mergedChanges(
      w, h, [&](int x, int y, int, int) { return boxOf(x, y).w > 0; },
      [&](Rect r) {
        int x0 = r.x + r.w, x1 = r.x - 1, y0 = r.y + r.h, y1 = r.y - 1;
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

void SentFrame::forget(Rect region) {
  // A kept hash no run of pixels gives (but by a 2^-64 chance) marks the run as unsent.
  constexpr std::uint64_t kUnsent = 0x9e3779b97f4a7c15ULL;
  const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
  const int x1 = std::min(region.x + region.w, width_), y1 = std::min(region.y + region.h, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const int tilesAcross = (width_ + kTile - 1) / kTile;
  constexpr std::size_t perTile = std::size_t(kTile) * kGroups;
  for (int y = y0; y < y1; ++y)
    for (int x = x0 - x0 % kGroup; x < x1; x += kGroup) {
      const std::size_t tile = std::size_t(y / kTile) * tilesAcross + x / kTile;
      hashes_[tile * perTile + (y % kTile) * kGroups + (x % kTile) / kGroup] = kUnsent;
    }
}

}  // namespace ventrask
