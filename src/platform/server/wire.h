// The session's wire, versions 2 and 3. From the page: text messages, one JSON object each
// ({"type":"key","key":K}, {"type":"click","x":X,"y":Y,"button":B,"double":D} with X and Y
// in pixels of the 1600 x 814 frame, and {"type":"viewport","width":W,"height":H,"ratio":R}).
// To the page: binary frame rectangles (x, y, w, h as unsigned 16-bit little-endian, then a
// PNG of exactly w x h pixels) and the text messages ready, end, error and scale. A page of
// version 1 never sends viewport and gets the frame at 1600 x 814. Added since: the session
// message (the token to resume with, first on every socket), ready's waiting field, and the
// moved message to a page whose session another socket took over. A page of version 3
// gets, instead of rectangles and scale messages, one binary update per change of the
// display (docs/server.md) and composes the frame itself.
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

// The page's canvas room in CSS pixels and its device pixel ratio; a page of version 3 says
// so with "wire":3 (0: not said, a page of version 1 or 2).
struct Viewport {
  int width = 0, height = 0;
  double ratio = 1.0;
  int wire = 0;
};

// The scale a session composes at for a viewport: the largest that fits its device pixels,
// in steps of 1/100, at most this (a page cannot make the server hold larger frames).
inline constexpr double kMaxSessionScale = 3.0;
double viewportScale(const Viewport& v, double most = kMaxSessionScale);

struct Refusal {
  std::string message;  // what the error reply says
};

using Message = std::variant<Key, Click, Viewport, Refusal>;

// Parses one text message from the page.
Message parseMessage(std::string_view text);

// A binary frame message: the header and the PNG of region of frame; empty when the region
// cannot be encoded. A session keeps a RectangleEncoder (rectangle_encoder.h) instead.
std::string rectangleMessage(const Image& frame, Rect region);

// A version-3 update's header flag: its records are deflated (update_deflater.h).
inline constexpr unsigned kDeflated = 2;

// What the program waits for when it announces ready: the page shows its text entry for
// the waits that take a key.
enum class Waiting { None, Key, Click, KeyOrClick };
std::string readyMessage(long consumed, Waiting waiting = Waiting::None);
// The same, written into out (its storage reused).
void readyMessage(long consumed, Waiting waiting, std::string& out);
// The session's first message on every socket: the token that resumes it.
std::string sessionMessage(std::string_view token);
// Sent before the first rectangle of a frame at a new scale: the frame's size in pixels.
std::string scaleMessage(double scale, int width, int height);
std::string endMessage();
// To a page whose session another socket (another tab) took over.
std::string movedMessage();
std::string errorMessage(std::string_view text);

}  // namespace ventrask::wire
