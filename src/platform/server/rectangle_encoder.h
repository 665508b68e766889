// Version 2's frame rectangles, written by one encoder a session keeps: the message (x, y, w,
// h as unsigned 16-bit little-endian, then a PNG of exactly w x h pixels) is written into the
// caller's buffer (a session's come from its message pool, message_pool.h); the encoder
// reuses the palette's table, the rows, the deflated bytes and zlib's deflate state (reset,
// not made again, per rectangle), so that a session's updates allocate nothing once warm. A
// buffer that one huge rectangle grew past kKeptBytes is given back after
// kUpdatesBeforeTrim updates that did not need it.
#pragma once

#include <memory>
#include <string>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask {

class RectangleEncoder {
 public:
  static constexpr std::size_t kKeptBytes = 2 * 1024 * 1024;
  static constexpr int kUpdatesBeforeTrim = 8;

  RectangleEncoder();
  ~RectangleEncoder();
  RectangleEncoder(const RectangleEncoder&) = delete;
  RectangleEncoder& operator=(const RectangleEncoder&) = delete;

  // Writes the message for region of frame into out (its storage reused); false, and out
  // empty, when the region holds no pixel of the frame or cannot be encoded.
  bool encode(const Image& frame, Rect region, std::string& out);
  // Called after each update: gives back the buffers grown past kKeptBytes once that many
  // updates in a row did not need them.
  void trim();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ventrask
