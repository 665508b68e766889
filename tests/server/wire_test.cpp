// The wire's messages as units: keys read as a script's key line, clicks, the refusals and
// their reasons, the rectangle messages' header and PNG, the server's JSON texts.
#include <gtest/gtest.h>

#include <string>

#include "display/keys.h"
#include "platform/server/wire.h"
#include "wire_client.h"

namespace ventrask {
namespace {

// A parsed Key holds the text itself, so a named key has to come out as the character it stands
// for: "Enter" gives "\r", "Esc" gives "\x1b", and "Space" gives the same text as a literal " ".
// Keys without a character, such as F1 or PageDown, must equal what scanKeyText gives for the same
// ScanKey.
TEST(Wire, KeysAreReadAsTheReplayScriptReadsThem) {
  struct Case {
    std::string json;
    std::string key;
  } cases[] = {
      {R"({"type":"key","key":"a"})", "a"},
      {R"({"type":"key","key":"/"})", "/"},
      {R"({"type":"key","key":"#"})", "#"},
      {R"({"type":"key","key":"Enter"})", "\r"},
      {R"({"type":"key","key":"Esc"})", "\x1b"},
      {R"({"type":"key","key":"Backspace"})", "\b"},
      {R"({"type":"key","key":"Tab"})", "\t"},
      {R"({"type":"key","key":"Space"})", " "},
      {R"({"type":"key","key":" "})", " "},
      {R"({"type":"key","key":"F1"})", scanKeyText(ScanKey::F1)},
      {R"({"type":"key","key":"F12"})", scanKeyText(ScanKey::F12)},
      {R"({"type":"key","key":"PageDown"})", scanKeyText(ScanKey::PageDown)},
      {R"({"type":"key","key":"Delete"})", scanKeyText(ScanKey::Delete)},
      {R"({"type":"key","key":"é"})", "é"},  // typed characters are themselves
      {R"({"type":"key","key":"Ž"})", "Ž"},  // only Windows-1252 holds it
  };
  for (const Case& c : cases) {
    wire::Message m = wire::parseMessage(c.json);
    // The ASSERT leaves the test before std::get, which would throw on another alternative; the
    // JSON is printed because the loop gives no other hint of the case.
    ASSERT_TRUE(std::holds_alternative<wire::Key>(m)) << c.json;
    EXPECT_EQ(std::get<wire::Key>(m).text, c.key) << c.json;
  }
}

// 1599 and 813 are the last column and row of a 1600 x 814 frame, so this is the accepted side of
// the limit; the refusal cases below hold the other side with x 1600 and y 814.
TEST(Wire, ClicksCarryTheirPixelButtonAndDouble) {
  wire::Message m = wire::parseMessage(R"({"type":"click","x":1599,"y":813,"button":2,"double":true})");
  ASSERT_TRUE(std::holds_alternative<wire::Click>(m));
  auto c = std::get<wire::Click>(m);
  EXPECT_EQ(c.x, 1599);
  EXPECT_EQ(c.y, 813);
  EXPECT_EQ(c.button, 2);
  EXPECT_TRUE(c.twice);
  // Both button and double may be left out, and then mean button 1 and a single click. A refusal
  // here would make std::get throw, which also fails the test.
  c = std::get<wire::Click>(wire::parseMessage(R"({"type":"click","x":0,"y":0})"));
  EXPECT_EQ(c.button, 1);
  EXPECT_FALSE(c.twice);
}

TEST(Wire, MessagesItCannotTakeAreRefusedWithAReason) {
  const std::string cases[] = {
      "",
      "not json",
      "[1,2]",
      R"("key")",
      R"({"key":"a"})",
      R"({"type":7})",
      R"({"type":"paste","text":"x"})",
      R"({"type":"key"})",
      R"({"type":"key","key":3})",
      R"({"type":"key","key":""})",
      R"({"type":"key","key":"Enterprise"})",
      R"({"type":"key","key":"ab"})",
      R"({"type":"key","key":"a "})",
      R"({"type":"key","key":"a\nkey b"})",
      R"({"type":"key","key":"\u0000"})",
      R"({"type":"key","key":"\r"})",
      R"({"type":"key","key":"\u001b"})",
      R"({"type":"key","key":"\u007f"})",
      R"({"type":"key","key":"Ő"})",  // neither Windows-1252 nor code page 437 holds it
      R"({"type":"key","key":"😀"})",
      R"({"type":"click","x":1600,"y":10})",
      R"({"type":"click","x":-1,"y":10})",
      R"({"type":"click","x":10,"y":814})",
      R"({"type":"click","x":10})",
      R"({"type":"click","x":1.5,"y":10})",
      R"({"type":"click","x":"10","y":10})",
      R"({"type":"click","x":10,"y":10,"button":3})",
      R"({"type":"click","x":10,"y":10,"button":0})",
      R"({"type":"click","x":10,"y":10,"double":1})",
      R"({"type":"click","x":99999999999999999999,"y":10})",
      R"({"type":"click","x":-99999999999999999999,"y":10})",
      R"({"type":"viewport","width":800,"height":600})",
      R"({"type":"viewport","width":0,"height":600,"ratio":1})",
      R"({"type":"viewport","width":800,"height":99999,"ratio":1})",
      R"({"type":"viewport","width":800,"height":600,"ratio":0})",
      R"({"type":"viewport","width":800,"height":600,"ratio":-2})",
      R"({"type":"viewport","width":800,"height":600,"ratio":1e300})",
      R"({"type":"viewport","width":800,"height":600,"ratio":"2"})",
      std::string(R"({"type":"key","key":"a","pad":")") + std::string(5000, 'x') + "\"}",
  };
  for (const std::string& text : cases) {
    wire::Message m = wire::parseMessage(text);
    ASSERT_TRUE(std::holds_alternative<wire::Refusal>(m)) << text;
    // Just the presence of a reason is checked, so its wording can change without touching this
    // test.
    EXPECT_FALSE(std::get<wire::Refusal>(m).message.empty()) << text;
  }
}

TEST(Wire, ARectangleIsItsLittleEndianPlaceAndAPngOfExactlyItsSize) {
  Image frame(kFrameWidth, kFrameHeight, kWhite);
  frame.set(300, 260, kRed);
  // The rectangle starts at 300, 260 and is 301 x 10, so its last pixel is 300 + 301 - 1 = 600
  // across and 260 + 10 - 1 = 269 down. Marking the first and last pixels shows a shift or a lost
  // row or column; they are read back below at (0, 0) and (300, 9).
  frame.set(301 + 299, 260 + 9, kBlue);
  std::string m = wire::rectangleMessage(frame, {300, 260, 301, 10});
  ASSERT_GT(m.size(), 8u);
  // x, y, width and height take two bytes each, low byte first: 300 is 44 + 1 * 256, 260 is 4 + 1
  // * 256, 301 is 45 + 1 * 256 and 10 is 10 + 0 * 256. Three of the values exceed 255 so that
  // swapped bytes would show.
  const unsigned char header[8] = {44, 1, 4, 1, 45, 1, 10, 0};
  EXPECT_EQ(m.substr(0, 8), std::string(reinterpret_cast<const char*>(header), 8));
  Image part = test::decodePng(std::string_view(m).substr(8));
  ASSERT_EQ(part.width(), 301);
  ASSERT_EQ(part.height(), 10);
  EXPECT_EQ(part.at(0, 0), kRed);
  EXPECT_EQ(part.at(300, 9), kBlue);
  EXPECT_EQ(part.at(1, 1), kWhite);
}

TEST(Wire, RectanglesKeepEveryPixelWithFewColoursOrMany) {
  // Few colours go as a palette, more than 256 as RGB: both must decode to the same pixels.
  for (int colours : {2, 256, 257, 5000}) {
    Image frame(kFrameWidth, kFrameHeight, kWhite);
    for (int i = 0; i < 5000; ++i) {
      // The index is split over two colour bytes to stay distinct past 255: 4999 becomes 135 and
      // 19, as 19 * 256 + 135 = 4999.
      int c = i % colours;
      // The 5000 pixels fill a block 100 wide and 50 high, from (100, 200) to (199, 249).
      frame.set(100 + i % 100, 200 + i / 100, Rgb{std::uint8_t(c), std::uint8_t(c >> 8), 7});
    }
    // This reaches 10 pixels past the block at the left and right and 5 above and below, so the
    // background around it is compared too.
    Rect r{90, 195, 120, 60};
    std::string m = wire::rectangleMessage(frame, r);
    Image part = test::decodePng(std::string_view(m).substr(8));
    ASSERT_EQ(part.width(), r.w) << colours;
    ASSERT_EQ(part.height(), r.h) << colours;
    // Differences are counted and checked once, so a bad encoding gives one failure, not up to
    // 7200.
    long wrong = 0;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) wrong += part.at(x, y) == frame.at(r.x + x, r.y + y) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << colours << " colours";
  }
  // A rectangle wholly outside the image has no pixels to send and gives an empty message, without
  // even a header.
  EXPECT_TRUE(wire::rectangleMessage(Image(10, 10, kWhite), {20, 20, 5, 5}).empty());
}

// A viewport's scale fits its device pixels, in hundredths, held to what the server allows.
TEST(Wire, AViewportGivesTheScaleThatFitsItsDevicePixels) {
  wire::Message m = wire::parseMessage(R"({"type":"viewport","width":1600,"height":814,"ratio":2})");
  ASSERT_TRUE(std::holds_alternative<wire::Viewport>(m));
  const auto& v = std::get<wire::Viewport>(m);
  EXPECT_EQ(v.width, 1600);
  EXPECT_EQ(v.height, 814);
  EXPECT_EQ(v.ratio, 2.0);
  // The smaller of the two ratios to 1600 x 814 decides, and hundredths are cut, not rounded up:
  // 1200 x 900 at 1.5 gives 1800 / 1600 = 1.125 across and 1350 / 814 = 1.65 down, hence 1.12.
  // 3840 x 2160 at 2 would give 4.8 and is held to the maximum; 10 x 10 would give 0.00625 and is
  // raised to the minimum.
  const struct {
    wire::Viewport v;
    double scale;
  } cases[] = {
      {{1600, 814, 1.0}, 1.0},   {{1600, 814, 2.0}, 2.0},  {{800, 1000, 1.0}, 0.5},
      {{1366, 768, 1.0}, 0.85},  {{1200, 900, 1.5}, 1.12}, {{3840, 2160, 2.0}, wire::kMaxSessionScale},
      {{10, 10, 1.0}, kMinFrameScale},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(wire::viewportScale(c.v), c.scale) << c.v.width << "x" << c.v.height;
}

// Whole texts are compared, so the order of the fields and the absence of blanks are fixed here as
// well as the values.
TEST(Wire, ServerMessagesAreTheirJson) {
  EXPECT_EQ(wire::scaleMessage(1.5, 2400, 1221),
            R"({"type":"scale","scale":1.5,"width":2400,"height":1221})");
  // With nothing given to wait for, the waiting field is left out, not sent empty.
  EXPECT_EQ(wire::readyMessage(12), R"({"type":"ready","consumed":12})");
  EXPECT_EQ(wire::readyMessage(3, wire::Waiting::Key), R"({"type":"ready","consumed":3,"waiting":"key"})");
  EXPECT_EQ(wire::readyMessage(3, wire::Waiting::Click),
            R"({"type":"ready","consumed":3,"waiting":"click"})");
  EXPECT_EQ(wire::readyMessage(3, wire::Waiting::KeyOrClick),
            R"({"type":"ready","consumed":3,"waiting":"key or click"})");
  EXPECT_EQ(wire::sessionMessage("0f"), R"({"type":"session","token":"0f"})");
  EXPECT_EQ(wire::movedMessage(), R"({"type":"moved"})");
  EXPECT_EQ(wire::endMessage(), R"({"type":"end"})");
  // Quotes within the text must come out escaped, or the message would end early for a JSON
  // reader.
  EXPECT_EQ(wire::errorMessage("not \"JSON\""), R"({"type":"error","message":"not \"JSON\""})");
}

}  // namespace
}  // namespace ventrask
