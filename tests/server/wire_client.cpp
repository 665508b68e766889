/*
 * Plays the page's side of a session for tests, over a blocking WebSocket to 127.0.0.1. Messages
 * go out as text or binary, and reading gathers what the server sends into an Update until a ready
 * message or the end of the connection. Rectangles arrive as PNGs and are painted into one frame
 * kept across reads, which a scale message replaces with a black one of the new size. Beside the
 * client stand image helpers for comparing frames and a parser that turns a script of keys, clicks
 * and shots into steps.
 */
#include "wire_client.h"

#include <png.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "display/utf8.h"

namespace ventrask::test {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// Decodes in libpng's two stages: the first reads the header, which gives the size to allocate,
// and the second writes the pixels as RGB. A failure in either gives an empty Image.
Image decodePng(std::string_view bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return {};
  png.format = PNG_FORMAT_RGB;
  Image out(int(png.width), int(png.height), kBlack);
  if (!png_image_finish_read(&png, nullptr, out.data(), 0, nullptr)) return {};
  return out;
}

// A file that cannot be opened reads as no bytes, so it too comes back as an empty Image.
Image readPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodePng(bytes);
}

// Images of different sizes score one more than the larger area, a count no pair of equal size can
// reach: 2x2 against 3x1 gives 4 + 1 = 5.
long differingPixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height())
    return long(std::max(a.width() * a.height(), b.width() * b.height())) + 1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.at(x, y) == b.at(x, y) ? 0 : 1;
  return n;
}

namespace {

// The status of a refused upgrade (Beast's handshake reports only that it was declined): the
// same upgrade request sent on its own connection, and its response read.
int upgradeStatus(std::uint16_t port) {
  namespace bhttp = boost::beast::http;
  boost::asio::io_context io;
  tcp::socket socket(io);
  beast::error_code ec;
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return 0;
  bhttp::request<bhttp::empty_body> req{bhttp::verb::get, "/session", 11};
  req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(bhttp::field::connection, "Upgrade");
  req.set(bhttp::field::upgrade, "websocket");
  req.set(bhttp::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  req.set(bhttp::field::sec_websocket_version, "13");
  bhttp::write(socket, req, ec);
  beast::flat_buffer buffer;
  bhttp::response<bhttp::string_body> res;
  if (!ec) bhttp::read(socket, buffer, res, ec);
  // 0 stands for no answer at all, since no HTTP status has that value.
  return ec ? 0 : int(res.result_int());
}

}  // namespace

WireClient::WireClient() : ws_(io_), frame_(kFrameWidth, kFrameHeight, kBlack) {}

// Drops the TCP connection without a WebSocket close handshake; a test that wants one calls close
// first.
WireClient::~WireClient() {
  beast::error_code ec;
  ws_.next_layer().close(ec);
}

std::unique_ptr<WireClient> WireClient::open(std::uint16_t port, int* refusedStatus,
                                             std::string_view token) {
  // Cleared first, so that a failed connect, which returns before any upgrade is tried, leaves 0
  // and not an old value.
  if (refusedStatus) *refusedStatus = 0;
  std::unique_ptr<WireClient> c(new WireClient());
  beast::error_code ec;
  c->ws_.next_layer().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return nullptr;
  timeval limit{20, 0};
  ::setsockopt(c->ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  websocket::response_type response;
  const std::string target =
      token.empty() ? std::string("/session") : "/session?token=" + std::string(token);
  c->ws_.handshake(response, "127.0.0.1:" + std::to_string(port), target, ec);
  if (ec) {
    if (refusedStatus) *refusedStatus = upgradeStatus(port);
    return nullptr;
  }
  return c;
}

void WireClient::send(std::string_view text) {
  ws_.text(true);
  ws_.write(boost::asio::buffer(text.data(), text.size()));
}

void WireClient::sendBinary(std::string_view bytes) {
  ws_.binary(true);
  ws_.write(boost::asio::buffer(bytes.data(), bytes.size()));
}

// Returns at the first ready message or at a read error; whatever comes before either is gathered
// into the same Update. An end, moved or error message is noted and reading goes on.
WireClient::Update WireClient::readUntilReady() {
  Update u;
  for (;;) {
    // A new buffer for each message, because read appends to what the buffer already holds.
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      u.closed = true;
      u.closeCode = ws_.reason().code;
      return u;
    }
    std::string bytes = beast::buffers_to_string(buffer.data());
    u.bytes += bytes.size();
    if (ws_.got_binary()) {
      if (bytes.size() < 8) continue;
      // The header is four 16-bit numbers, low byte first: x, y, width, height. Bytes 2C 01 give
      // 44 + 256 = 300. The casts to unsigned char keep bytes above 7F from turning negative.
      auto at = [&](int i) { return int((unsigned char)bytes[i]) | int((unsigned char)bytes[i + 1]) << 8; };
      Rect r{at(0), at(2), at(4), at(6)};
      Image part = decodePng(std::string_view(bytes).substr(8));
      u.rects.push_back(r);
      // A rectangle that is not exactly w x h, or lies outside the frame, poisons the frame.
      if (part.width() != r.w || part.height() != r.h || r.x + r.w > frameWidth_ ||
          r.y + r.h > frameHeight_) {
        // An empty frame stays empty: later rectangles are still recorded but not painted, until a
        // scale message makes a new frame. A comparison with a real picture therefore fails even
        // if later rectangles are good.
        frame_ = Image();
        continue;
      }
      if (frame_.width() == 0) continue;
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) frame_.set(r.x + x, r.y + y, part.at(x, y));
      continue;
    }
    auto m = nlohmann::json::parse(bytes, nullptr, false);
    if (m.is_discarded() || !m.is_object()) {
      u.errors.push_back("the server sent a text that is not a JSON object: " + bytes);
      continue;
    }
    std::string type = m.value("type", "");
    if (type == "ready") {
      // A ready message without a count gives -2, which is below any count of messages and so does
      // not end readUntilConsumed early.
      u.consumed = m.value("consumed", -2L);
      u.waiting = m.value("waiting", "");
      return u;
    }
    if (type == "scale") {
      // The frames from here on have this size.
      u.scale = m.value("scale", 0.0);
      ++u.scaleMessages;
      frameWidth_ = m.value("width", 0);
      frameHeight_ = m.value("height", 0);
      // What was painted before is gone, so the rectangles that follow must cover the whole frame
      // again.
      frame_ = Image(frameWidth_, frameHeight_, kBlack);
    }
    if (type == "end") u.ended = true;
    if (type == "session") u.token = m.value("token", "");
    if (type == "moved") u.moved = true;
    if (type == "error") u.errors.push_back(m.value("message", "?"));
  }
}

// Merges updates until the count reaches the wanted one or the connection closes; with 3 wanted,
// readies of 1, 2 and 3 return at the third. Rectangles, errors, bytes and scale messages add up,
// and ended and moved stay set once seen. Scale and token keep their last given value, while the
// remaining fields come from the last update alone.
WireClient::Update WireClient::readUntilConsumed(long consumed) {
  Update sum;
  for (;;) {
    Update u = readUntilReady();
    sum.consumed = u.consumed;
    sum.ended = sum.ended || u.ended;
    sum.closed = u.closed;
    sum.closeCode = u.closeCode;
    sum.errors.insert(sum.errors.end(), u.errors.begin(), u.errors.end());
    sum.rects.insert(sum.rects.end(), u.rects.begin(), u.rects.end());
    sum.bytes += u.bytes;
    if (u.scale != 0) sum.scale = u.scale;
    sum.scaleMessages += u.scaleMessages;
    if (!u.token.empty()) sum.token = u.token;
    sum.waiting = u.waiting;
    sum.moved = sum.moved || u.moved;
    if (u.closed || u.consumed >= consumed) return sum;
  }
}

void WireClient::close(std::uint16_t code) {
  beast::error_code ec;
  ws_.close(websocket::close_reason(websocket::close_code(code)), ec);
}

// Each step carries either a message to send or the name of a shot, with the other left empty.
// Blank lines and unknown commands add no step.
std::vector<WalkStep> walkOf(std::string_view script) {
  std::vector<WalkStep> steps;
  auto key = [&](std::string k) {
    steps.push_back({nlohmann::json{{"type", "key"}, {"key", k}}.dump(), ""});
  };
  while (!script.empty()) {
    std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop for
    // ever.
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    std::size_t space = line.find(' ');
    std::string_view command = line.substr(0, space);
    std::string_view arg = space == std::string_view::npos ? "" : line.substr(space + 1);
    if (command == "key") {
      // Trailing spaces are cut, except that a lone space is itself the key.
      key(std::string(arg == " " ? arg : arg.substr(0, arg.find_last_not_of(' ') + 1)));
    } else if (command == "type") {
      // One key per code point, not per byte: decodeUtf8 moves pos past a character, and the bytes
      // from start to pos are sent. Text that does not decode ends the line, keeping the keys
      // before it.
      for (std::size_t pos = 0; pos < arg.size();) {
        std::size_t start = pos;
        if (!decodeUtf8(arg, pos)) break;
        key(std::string(arg.substr(start, pos - start)));
      }
    } else if (command == "click" || command == "rclick" || command == "dclick") {
      int column = 0, row = 0;
      // A click without two numbers is skipped. The copy into a string gives sscanf the
      // terminating zero that a string_view lacks.
      if (std::sscanf(std::string(arg).c_str(), "%d %d", &column, &row) != 2) continue;
      // Scripts name cells, and the message carries the pixel at the cell's centre.
      nlohmann::json m{{"type", "click"},
                       {"x", cellCentreX(column)},
                       {"y", cellCentreY(row)},
                       {"button", command == "rclick" ? 2 : 1},
                       {"double", command == "dclick"}};
      steps.push_back({m.dump(), ""});
    } else if (command == "shot") {
      steps.push_back({"", std::string(arg)});
    }
  }
  return steps;
}

}  // namespace ventrask::test
