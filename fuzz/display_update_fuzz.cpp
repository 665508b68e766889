// Fuzzes the wire version 3 encoder with odd displays: the bytes are a little program of
// display operations (panels at the edges and beyond, empty and huge texts, every byte in
// console cells and texts, boxes of any corners, closing, scale changes); every update must
// be a well-formed message whose records stay inside it, and the next update with nothing
// changed must be empty.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/display.h"
#include "display/display_update.h"

namespace {

// Turns the input bytes into numbers and texts. When they run out, byte() gives 0 without moving
// p, so an operation cut short still gets its remaining arguments.
struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  bool more() const { return n > 0; }
  unsigned byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int coordinate() {
    // Mostly inside the frame, sometimes far outside it.
    const unsigned b = byte();
    // Bytes 0xF8 to 0xFF give plus or minus 2^16, 2^18, 2^20 or 2^22: 0xF8 is 65536 and 0xFF is
    // -4194304. Lower bytes step by 8 from -200 up to 1776.
    if (b >= 0xF8) return (b & 1 ? -1 : 1) * (1 << (16 + (b & 6)));
    return static_cast<int>(b) * 8 - 200;
  }
  std::string text() {
    const unsigned len = byte();
    std::string t;
    // Length 255 stands for 20000 copies of the next byte, a huge text for two bytes of input.
    if (len == 0xFF) return std::string(20000, static_cast<char>(byte()));
    // Stops at the end of the input, so a text may be shorter than its length byte says.
    for (unsigned i = 0; i < len && n; ++i) t.push_back(static_cast<char>(byte()));
    return t;
  }
};

// An operations record must read to its end exactly: heads, steps and styles, then as many
// texts as it has text operations.
void checkOps(const std::string& m, std::size_t at, std::size_t end) {
  // Little-endian. The bounds are not checked here, so skip() must have passed the four bytes
  // first.
  auto u32 = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<std::uint8_t>(m[i + k]);
    return v;
  };
  // Seven bits a byte, lowest first, with the high bit set on all but the last: 0x96 0x01 is 22 +
  // (1 << 7) = 150. Ten bytes without an end abort.
  auto var = [&]() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= end) std::abort();
      const auto b = static_cast<std::uint8_t>(m[at++]);
      v |= std::uint64_t(b & 0x7F) << shift;
      if (b < 0x80) return v;
    }
    std::abort();
  };
  auto skip = [&](std::uint64_t n) {
    // The position stays at or below end, so the subtraction cannot wrap, and a huge n is caught
    // before it is added.
    if (n > end - at) std::abort();
    at += n;
  };
  skip(8);
  const std::uint32_t held = u32(at - 4);
  // One bit per held operation, rounded up to bytes, then the count of added ones: 9 held take 2
  // bytes plus 4. The sum is done in 64 bits because held + 7 could overflow 32.
  skip((std::uint64_t(held) + 7) / 8 + 4);
  const std::uint32_t added = u32(at - 4);
  std::uint32_t texts = 0;
  bool styled = false;
  for (std::uint32_t i = 0; i < added; ++i) {
    skip(1);
    const auto head = static_cast<std::uint8_t>(m[at - 1]);
    var();
    var();
    if ((head & 3) == ventrask::update::kBoxOp) {
      var();
      var();
      skip(7);
    } else if ((head & 3) == ventrask::update::kTextOp) {
      if (!(head & ventrask::update::kSameStyle)) var(), skip(6), styled = true;
      if (!styled) std::abort();  // the first text of a record says its style
      if (head & ventrask::update::kGivenWidth) var();
      ++texts;
    } else {
      std::abort();
    }
  }
  for (std::uint32_t i = 0; i < texts; ++i) skip(var());
  if (at != end) std::abort();
}

void check(const std::string& m) {
  if (m.empty()) return;
  if (m.size() < 4 || m[0] != 'V' || m[1] != '3') std::abort();
  std::size_t at = 4;
  while (at < m.size()) {
    if (at + 5 > m.size()) std::abort();
    std::uint32_t len = 0;
    for (int i = 3; i >= 0; --i) len = (len << 8) | static_cast<std::uint8_t>(m[at + 1 + i]);
    const unsigned tag = static_cast<std::uint8_t>(m[at]);
    // The check above leaves at least five bytes, so the subtraction cannot wrap.
    if (tag < 1 || tag > ventrask::update::kCellTexts || len > m.size() - at - 5) std::abort();
    if (tag == ventrask::update::kOps) checkOps(m, at + 5, at + 5 + len);
    at += 5 + len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  // Made once per process and shared by the runs, while the display and encoder are new for each
  // input, so no display state carries over.
  static std::unique_ptr<Fonts> fonts = [] {
    std::string error;
    auto f = Fonts::create(error);
    if (!f) std::abort();
    return f;
  }();
  if (size > 4096) return 0;
  Display display(*fonts);
  DisplayUpdateEncoder encoder(*fonts);
  Reader in{data, size};
  double scale = 1.0;
  const FontSpec faces[] = {{"arial", 10, 0}, {"calibri", 14, kBold | kUnderline},
                            {"MS Sans Serif", 8, kItalic | kStrikeOut}, {"nothing", 0, 0}};
  int steps = 0;
  // At most 199 operations run, which bounds the work of one input.
  while (in.more() && ++steps < 200) {
    switch (in.byte() % 10) {
      case 0: {
        // Separate declarators fix the order in which the bytes are read. The remainder keeps the
        // sign, so a width of -65536 becomes -2536 and negative sizes still reach openPanel().
        int x = in.coordinate(), y = in.coordinate(), w = in.coordinate(), h = in.coordinate();
        display.setTarget(display.openPanel(in.text(), x, y, w % 3000, h % 3000));
        break;
      }
      case 1:
        display.closeTarget();
        break;
      case 2:
        display.setTarget(static_cast<int>(in.byte() % 8));
        if (in.byte() & 1) display.nameTarget(in.text());
        break;
      case 3: {
        const FontSpec& f = faces[in.byte() % 4];
        display.setFont(f.face, f.points, f.style);
        display.printAt(in.coordinate(), in.coordinate(), in.text());
        break;
      }
      case 4:
        display.box(in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate(),
                    Rgb{std::uint8_t(in.byte()), 0, 0},
                    in.byte() & 1 ? std::optional<Rgb>(Rgb{0, std::uint8_t(in.byte()), 0})
                                  : std::nullopt);
        break;
      case 5:
        display.console.setColours(static_cast<int>(in.byte()), static_cast<int>(in.byte()));
        display.console.locate(static_cast<int>(in.byte()), static_cast<int>(in.byte()));
        if (in.byte() & 1)
          display.console.printWindows1252(in.text());
        else
          display.console.print(in.text());
        break;
      case 6:
        display.console.setSize(static_cast<int>(in.byte()) + 1, static_cast<int>(in.byte()) + 1);
        break;
      case 7: {
        static constexpr double kScales[] = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 0.25, 0.6};
        scale = kScales[in.byte() % 8];
        break;
      }
      case 8:
        display.console.clear();
        break;
      default:
        // Encoding midway gives the encoder an earlier state, so that later updates are made
        // against it.
        check(encoder.encode(display, scale));
        break;
    }
  }
  // Takes in what changed since the last encode(), without which the next update could rightly
  // hold something.
  check(encoder.encode(display, scale));
  if (!encoder.encode(display, scale).empty()) std::abort();
  return 0;
}
