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
    if (b >= 0xF8) return (b & 1 ? -1 : 1) * (1 << (16 + (b & 6)));
    return static_cast<int>(b) * 8 - 200;
  }
  std::string text() {
    const unsigned len = byte();
    std::string t;
    if (len == 0xFF) return std::string(20000, static_cast<char>(byte()));
    for (unsigned i = 0; i < len && n; ++i) t.push_back(static_cast<char>(byte()));
    return t;
  }
};

void check(const std::string& m) {
  if (m.empty()) return;
  if (m.size() < 4 || m[0] != 'V' || m[1] != '3') std::abort();
  std::size_t at = 4;
  while (at < m.size()) {
    if (at + 5 > m.size()) std::abort();
    std::uint32_t len = 0;
    for (int i = 3; i >= 0; --i) len = (len << 8) | static_cast<std::uint8_t>(m[at + 1 + i]);
    const unsigned tag = static_cast<std::uint8_t>(m[at]);
    if (tag < 1 || tag > ventrask::update::kCellTexts || len > m.size() - at - 5) std::abort();
    at += 5 + len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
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
  while (in.more() && ++steps < 200) {
    switch (in.byte() % 10) {
      case 0: {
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
        check(encoder.encode(display, scale));
        break;
    }
  }
  check(encoder.encode(display, scale));
  if (!encoder.encode(display, scale).empty()) std::abort();
  return 0;
}
