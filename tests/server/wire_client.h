// A small WebSocket client of the session wire for the server tests (Beast, blocking, with a
// receive time limit so a fault fails a test instead of hanging it). It keeps the frame as
// the page would: every rectangle drawn in turn onto a 1600 x 814 image, or onto one of the
// size a scale message gives.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/geometry.h"
#include "display/image.h"

namespace ventrask::test {

// Decodes a PNG held in memory as RGB; an empty image when it is not one.
Image decodePng(std::string_view bytes);
Image readPngFile(const std::string& path);
// Pixels where a and b differ (every pixel when their sizes differ).
long differingPixels(const Image& a, const Image& b);

class WireClient {
 public:
  // Opens a session on 127.0.0.1:port, presenting token when one is given; null when the
  // upgrade is refused, with its HTTP status in refusedStatus (0 when the connection itself
  // failed).
  static std::unique_ptr<WireClient> open(std::uint16_t port, int* refusedStatus = nullptr,
                                          std::string_view token = {});
  ~WireClient();

  void send(std::string_view text);
  void sendBinary(std::string_view bytes);

  struct Update {
    long consumed = -1;        // the ready message's count; -1 when none came
    bool ended = false;        // an end message came
    bool closed = false;       // the server closed the socket
    int closeCode = 0;
    std::vector<std::string> errors;  // error messages' texts
    std::vector<Rect> rects;          // rectangles received
    std::size_t bytes = 0;            // bytes of every message received
    double scale = 0;                 // the last scale message's scale; 0 when none came
    int scaleMessages = 0;            // how many came
    std::string token;                // the session message's token, when one came
    std::string waiting;              // the ready message's waiting field
    bool moved = false;               // a moved message came
  };
  // Reads until a ready message, or the socket closes.
  Update readUntilReady();
  // Reads until a ready message whose count is at least consumed (or the socket closes);
  // the updates on the way are summed.
  Update readUntilConsumed(long consumed);

  const Image& frame() const { return frame_; }
  // Closes from the client's side (4100: the page leaves its session for good).
  void close(std::uint16_t code = 1000);

 private:
  WireClient();
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  Image frame_;
  int frameWidth_ = kFrameWidth, frameHeight_ = kFrameHeight;
  bool firstRect_ = true;
};

// One step of a replay script as the page sends it: a wire message, or a shot to compare.
struct WalkStep {
  std::string message;  // empty for a shot
  std::string shot;     // the shot's file name
};
// key, type, click, rclick and dclick lines become messages (a dclick is one click with
// double, which the server turns into the press and the double-click event the replay
// gives); shot lines become shots; anything else is skipped.
std::vector<WalkStep> walkOf(std::string_view script);

}  // namespace ventrask::test
