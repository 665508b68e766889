// The session's wire, version 1. From the page: text messages, one JSON object each
// ({"type":"key","key":K} and {"type":"click","x":X,"y":Y,"button":B,"double":D}). To the
// page: binary frame rectangles (x, y, w, h as unsigned 16-bit little-endian, then a PNG of
// exactly w x h pixels) and the text messages ready, end and error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask::wire {

// A text message longer than this is refused (and its bytes not kept).
inline constexpr std::size_t kMaxMessageBytes = 4096;

struct Key {
  std::string text;  // the program's key text: one byte, or 0 and a scan code
};

struct Click {
  int x = 0, y = 0;  // frame pixel
  int button = 1;    // 1 left, 2 right
  bool twice = false;  // the second press of a double click
};

struct Refusal {
  std::string message;  // what the error reply says
};

using Message = std::variant<Key, Click, Refusal>;

// Parses one text message from the page.
Message parseMessage(std::string_view text);

// A binary frame message: the header and the PNG of region of frame; empty when the region
// cannot be encoded.
std::string rectangleMessage(const Image& frame, Rect region);

std::string readyMessage(long consumed);
std::string endMessage();
std::string errorMessage(std::string_view text);

}  // namespace ventrask::wire
