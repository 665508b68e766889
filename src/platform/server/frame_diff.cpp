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

std::uint64_t pixelValue(Rgb c) {
  return std::uint64_t(c.r) << 16 | std::uint64_t(c.g) << 8 | c.b;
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
  const std::size_t slots = std::size_t(tilesAcross) * tilesDown * kTile;
  const bool whole = w != width_ || h != height_;

  // The new frame's row hashes, tile by tile; a tile whose rows all hash as before is
  // unchanged (its columns too).
  std::vector<std::uint64_t> rows(slots, 0);
  std::vector<char> changed(std::size_t(tilesAcross) * tilesDown, 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());
  for (int ty = 0; ty < tilesDown; ++ty)
    for (int tx = 0; tx < tilesAcross; ++tx) {
      const std::size_t tile = std::size_t(ty) * tilesAcross + tx;
      const int x = tx * kTile, y0 = ty * kTile;
      const int tw = std::min(kTile, w - x), th = std::min(kTile, h - y0);
      for (int r = 0; r < th; ++r) {
        const std::size_t at = (std::size_t(y0 + r) * w + x) * sizeof(Rgb);
        rows[tile * kTile + r] = hashBytes(bytes + at, std::size_t(tw) * sizeof(Rgb));
      }
      changed[tile] = whole || !std::equal(rows.begin() + tile * kTile,
                                           rows.begin() + tile * kTile + kTile,
                                           rows_.begin() + tile * kTile);
    }
  if (whole) columns_.assign(slots, 0);
  // The column hashes of the changed tiles; the old ones kept to compare with.
  std::vector<std::uint64_t> oldColumns;
  std::vector<std::size_t> columnAt(changed.size(), 0);
  for (std::size_t tile = 0; tile < changed.size(); ++tile) {
    if (!changed[tile]) continue;
    columnAt[tile] = oldColumns.size();
    oldColumns.insert(oldColumns.end(), columns_.begin() + tile * kTile,
                      columns_.begin() + (tile + 1) * kTile);
    const int x = int(tile % tilesAcross) * kTile, y0 = int(tile / tilesAcross) * kTile;
    const int tw = std::min(kTile, w - x), th = std::min(kTile, h - y0);
    std::uint64_t* cols = columns_.data() + tile * kTile;
    std::fill(cols, cols + kTile, std::uint64_t(th));
    for (int r = 0; r < th; ++r) {
      const Rgb* row = frame.data() + std::size_t(y0 + r) * w + x;
      for (int c = 0; c < tw; ++c) cols[c] = mix(cols[c], pixelValue(row[c]));
    }
  }

  std::vector<Rect> out;
  if (whole) {
    out.push_back({0, 0, w, h});
  } else {
    auto tileOf = [&](int x, int y) { return std::size_t(y / kTile) * tilesAcross + x / kTile; };
    out = mergedChanges(
        w, h, [&](int x, int y, int, int) { return changed[tileOf(x, y)] != 0; },
        [&](Rect r) {
          int x0 = r.x + r.w, x1 = r.x - 1, y0 = r.y + r.h, y1 = r.y - 1;
          for (int y = r.y; y < r.y + r.h; y += kTile)
            for (int x = r.x; x < r.x + r.w; x += kTile) {
              const std::size_t tile = tileOf(x, y);
              const int tw = std::min(kTile, w - x), th = std::min(kTile, h - y);
              for (int i = 0; i < th; ++i)
                if (rows[tile * kTile + i] != rows_[tile * kTile + i]) {
                  y0 = std::min(y0, y + i);
                  y1 = std::max(y1, y + i);
                }
              for (int i = 0; i < tw; ++i)
                if (columns_[tile * kTile + i] != oldColumns[columnAt[tile] + i]) {
                  x0 = std::min(x0, x + i);
                  x1 = std::max(x1, x + i);
                }
            }
          if (x1 < x0 || y1 < y0) return Rect{};
          return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        });
  }
  rows_ = std::move(rows);
  width_ = w;
  height_ = h;
  return out;
}

}  // namespace ventrask
