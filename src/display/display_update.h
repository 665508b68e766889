// Wire version 3's update: what changed in a display since the last update, as one binary
// little-endian message, for a page that composes the frame itself. The encoder keeps what
// the page holds (the console cells it sent, the panels in their order and each panel's
// operations, the fonts and glyphs it sent at the present scale) and finds what changed from
// the display's own change counters: a console row whose counter moved is compared cell by
// cell, a panel whose generation moved has its operations' serials compared with those sent
// (the log only ever drops covered operations and appends new ones). New operations are
// written each against the one before and their texts after them all, so that a page drawn
// again in the same places repeats the last one's bytes but for its texts (which the
// session's kept deflate stream then sends as references). Glyphs go out once per
// scale, in the update that first uses them, as the session's Fonts renders them: text glyphs
// at the scale (8-bit coverage, box, scale-1 advance), console glyphs at each cell size.
// The layout is documented in docs/server.md ("Wire version 3").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "display/display.h"
#include "display/fonts.h"

namespace ventrask {

namespace update {
inline constexpr std::uint8_t kLayoutVersion = 2;
inline constexpr std::uint8_t kReset = 1;  // header flag: the page drops all it holds first
enum Tag : std::uint8_t {
  kScale = 1,
  kConsoleSize = 2,
  kCells = 3,
  kConsoleGlyph = 4,
  kFont = 5,
  kGlyph = 6,
  kPanels = 7,
  kOps = 8,
  kTitle = 9,      // the screen's title, when it changed (pages that skip it keep their own)
  kCellTexts = 10, // the Windows-1252 letters of console cells that show '?' for them
};
enum OpKind : std::uint8_t { kBoxOp = 1, kTextOp = 2 };
// An operation's head byte: its kind in the low two bits, and for a text these flags.
inline constexpr std::uint8_t kSameStyle = 4;   // font and colours as the record's last text
inline constexpr std::uint8_t kGivenWidth = 8;  // width follows (else its glyphs' advances)
// The font of a title bar's caption.
inline const FontSpec kTitleFont{"MS Sans Serif", 8, kBold};
}  // namespace update

class DisplayUpdateEncoder {
 public:
  explicit DisplayUpdateEncoder(Fonts& fonts) : fonts_(fonts) {}

  // The update that brings a page from what the last call sent to the display's present state
  // at scale s (held as the renderer holds it); empty when nothing changed. The first call,
  // and the first at another scale or after reset(), carries the whole state.
  std::string encode(const Display& display, double s);
  // The next update starts the page afresh.
  void reset() { fresh_ = true; }

 private:
  struct SentPanel {
    int handle = 0;
    Rect outer;
    int x = 0, y = 0, w = 0, h = 0;
    std::string caption;
    std::uint64_t generation = ~std::uint64_t(0);
    std::vector<std::uint64_t> serials;  // the drawable operations the page holds, in order
  };

  void start(const Display& display, double s);
  void encodeConsole(const TextConsole& console, bool all);
  void encodePanels(const Display& display);
  void encodeTitle(const Display& display);
  void encodeOps(const Panel& panel, SentPanel& sent);
  void putOp(const PanelOp& op);
  // What putOp's operations are written against within one operations record.
  struct OpContext {
    int x = 0, y = 0;
    int font = -1;
    Rgb fg, bg;
  };
  OpContext opContext_;
  std::string texts_;  // the record's text bytes, put after its operations
  int fontId(const FontSpec& font);
  void needText(int font, const FontSpec& spec, std::string_view text);
  void needConsoleGlyph(std::uint8_t ch, int cw, int chh);
  void beginRecord(std::uint8_t tag);
  void endRecord();

  Fonts& fonts_;
  bool fresh_ = true;
  double scale_ = 1.0;
  const Display* display_ = nullptr;
  // What the page holds.
  int consoleRows_ = -1, consoleColumns_ = -1;
  std::vector<ConsoleCell> cells_;          // shown rows x columns
  std::vector<std::uint64_t> rowGen_;       // per shown row
  std::vector<int> cellW_, cellH_;          // per column and shown row at the scale
  std::unordered_set<std::uint32_t> consoleGlyphs_;
  std::vector<FontSpec> fonts_sent_;        // by id
  std::vector<std::vector<bool>> glyphs_;   // per font id, per byte
  std::vector<SentPanel> panels_;           // bottom first
  std::vector<const PanelOp*> drawable_;    // scratch: a panel's drawable operations
  std::uint64_t layout_ = ~std::uint64_t(0);
  std::string title_;  // the title the page holds, once sent
  bool titleSent_ = false;
  // The message being built; glyph records go to their own buffer, put before the records
  // that use them.
  std::string out_, glyphOut_;
  std::string* record_ = nullptr;
  std::size_t recordStart_ = 0;
};

}  // namespace ventrask
