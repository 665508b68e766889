// The PNG is written here with zlib: signature, IHDR, PLTE when the region holds at most 256
// colours (screens hold few: text is antialiased between two), one IDAT of unfiltered rows
// (flat backgrounds and text compress better unfiltered) at level 2, IEND.
#include "platform/server/rectangle_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace ventrask {

struct RectangleEncoder::Impl {
  z_stream z{};
  bool deflating = false;
  // Open addressing over 1024 slots: a key is the colour plus one, 0 an empty slot.
  std::vector<std::uint32_t> keys = std::vector<std::uint32_t>(1024, 0);
  std::vector<std::uint8_t> slots = std::vector<std::uint8_t>(1024, 0);
  std::vector<std::uint8_t> palette;  // 3 bytes a colour
  std::vector<std::uint8_t> rows;     // each row: its filter byte (0), then its pixels
  // What deflate writes, left uninitialised (a string or vector would clear it first).
  std::unique_ptr<Bytef[]> deflated;
  std::size_t deflatedSize = 0;
  std::string* message = nullptr;  // the caller's buffer, while encode() writes it
  // Updates in a row whose rectangles all fitted kKeptBytes.
  int smallUpdates = 0;
  std::size_t largest = 0;  // the largest buffer this update needed

  ~Impl() {
    if (deflating) deflateEnd(&z);
  }

  // The region's rows as palette indices; false when it holds more than 256 colours.
  bool indexRows(const Image& image, int x0, int y0, int x1, int y1) {
    std::fill(keys.begin(), keys.end(), 0);
    palette.clear();
    const std::size_t w = std::size_t(x1 - x0);
    rows.resize((w + 1) * std::size_t(y1 - y0));
    std::uint8_t* out = rows.data();
    std::uint32_t lastKey = 0;
    std::uint8_t lastIndex = 0;
    for (int y = y0; y < y1; ++y) {
      *out++ = 0;
      const Rgb* row = image.data() + std::size_t(y) * image.width();
      for (int x = x0; x < x1; ++x) {
        const Rgb c = row[x];
        const std::uint32_t key = (std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b) + 1;
        if (key != lastKey) {
          std::uint32_t h = (key * 2654435761u) >> 22;
          while (keys[h] != 0 && keys[h] != key) h = (h + 1) & 1023;
          if (keys[h] == 0) {
            if (palette.size() == 3 * 256) return false;
            keys[h] = key;
            slots[h] = std::uint8_t(palette.size() / 3);
            palette.insert(palette.end(), {c.r, c.g, c.b});
          }
          lastKey = key;
          lastIndex = slots[h];
        }
        *out++ = lastIndex;
      }
    }
    return true;
  }

  void rgbRows(const Image& image, int x0, int y0, int x1, int y1) {
    static_assert(sizeof(Rgb) == 3, "Rgb rows are copied as they lie in memory");
    const std::size_t bytes = 3 * std::size_t(x1 - x0);
    rows.resize((bytes + 1) * std::size_t(y1 - y0));
    std::uint8_t* out = rows.data();
    for (int y = y0; y < y1; ++y) {
      *out++ = 0;
      std::memcpy(out, image.data() + std::size_t(y) * image.width() + x0, bytes);
      out += bytes;
    }
  }

  void put32(std::uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    message->append(b, 4);
  }

  // A chunk whose data the caller has appended after its length and type at start.
  void endChunk(std::size_t start) {
    const std::size_t length = message->size() - start - 8;
    const char b[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    std::memcpy(message->data() + start, b, 4);
    put32(std::uint32_t(crc32(crc32(0, nullptr, 0),
                              reinterpret_cast<const Bytef*>(message->data() + start + 4),
                              uInt(length + 4))));
  }

  std::size_t beginChunk(const char* type) {
    const std::size_t start = message->size();
    message->append(4, '\0');
    message->append(type, 4);
    return start;
  }

  bool deflateRows() {
    if (!deflating) {
      if (deflateInit2(&z, 2, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
      deflating = true;
    } else if (deflateReset(&z) != Z_OK) {
      return false;
    }
    const uLong bound = deflateBound(&z, uLong(rows.size()));
    if (deflatedSize < bound) {
      deflated.reset(new (std::nothrow) Bytef[bound]);
      deflatedSize = deflated ? bound : 0;
      if (!deflated) return false;
    }
    largest = std::max({largest, std::size_t(bound), rows.size()});
    z.next_in = rows.data();
    z.avail_in = uInt(rows.size());
    z.next_out = deflated.get();
    z.avail_out = uInt(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
    // The buffer grows at most once, to hold the rest of the message (the chunk's CRC, IEND).
    const std::size_t produced = bound - z.avail_out;
    message->reserve(message->size() + produced + 4 + 12);
    message->append(reinterpret_cast<const char*>(deflated.get()), produced);
    return true;
  }
};

RectangleEncoder::RectangleEncoder() : impl_(std::make_unique<Impl>()) {}
RectangleEncoder::~RectangleEncoder() = default;

bool RectangleEncoder::encode(const Image& frame, Rect region, std::string& out) {
  Impl& m = *impl_;
  out.clear();
  const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
  const int x1 = std::min(region.x + region.w, frame.width());
  const int y1 = std::min(region.y + region.h, frame.height());
  if (x1 <= x0 || y1 <= y0 || x1 - x0 > 0xFFFF || y1 - y0 > 0xFFFF) return false;
  const bool indexed = m.indexRows(frame, x0, y0, x1, y1);
  if (!indexed) m.rgbRows(frame, x0, y0, x1, y1);
  m.message = &out;
  auto put16 = [&out](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  put16(region.x);
  put16(region.y);
  put16(region.w);
  put16(region.h);
  static const char kSignature[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.append(kSignature, 8);
  std::size_t chunk = m.beginChunk("IHDR");
  m.put32(std::uint32_t(x1 - x0));
  m.put32(std::uint32_t(y1 - y0));
  const char ihdr[5] = {8, char(indexed ? 3 : 2), 0, 0, 0};  // depth, colour type, methods
  out.append(ihdr, 5);
  m.endChunk(chunk);
  if (indexed) {
    chunk = m.beginChunk("PLTE");
    out.append(reinterpret_cast<const char*>(m.palette.data()), m.palette.size());
    m.endChunk(chunk);
  }
  chunk = m.beginChunk("IDAT");
  const bool deflated = m.deflateRows();
  if (deflated) {
    m.endChunk(chunk);
    chunk = m.beginChunk("IEND");
    m.endChunk(chunk);
  } else {
    out.clear();
  }
  m.message = nullptr;
  return deflated;
}

void RectangleEncoder::trim() {
  Impl& m = *impl_;
  // Sessions that keep sending large rectangles (a large scale) keep their buffers; one
  // huge frame's are given back after a few updates that did not need them.
  m.smallUpdates = m.largest > kKeptBytes ? 0 : m.smallUpdates + 1;
  m.largest = 0;
  if (m.smallUpdates < kUpdatesBeforeTrim) return;
  if (m.rows.capacity() > kKeptBytes) std::vector<std::uint8_t>().swap(m.rows);
  if (m.deflatedSize > kKeptBytes) {
    m.deflated.reset();
    m.deflatedSize = 0;
  }
}

}  // namespace ventrask
