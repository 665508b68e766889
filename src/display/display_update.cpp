/*
 * Turns what changed on a Display since the previous call into one binary message of tagged,
 * length-prefixed records. encode() compares console, panels and title with a mirror of what was
 * already sent, writes the differences and updates the mirror as it goes, so messages have to be
 * applied in order and none may be dropped. Font and glyph records collect in a buffer of their
 * own that goes out first, ahead of the records that refer to them. A new scale or another display
 * empties the mirror through start() and sends everything again.
 */
#include "display/display_update.h"

#include <algorithm>
#include <cstring>

namespace ventrask {
namespace {

// Whole console rows that fit in the frame below kGridTop; the division drops a partial row.
constexpr int kShownRows = (kFrameHeight - kGridTop) / kCellHeight;
// Unchanged cells between two changed ones of a row are sent along when that is cheaper than
// a record of their own.
constexpr int kRunGap = 4;

void put8(std::string& o, unsigned v) { o.push_back(static_cast<char>(v & 0xFF)); }
// Low byte first: 0x1234 goes out as 34 12. Higher bits are dropped, so the value must fit 16
// bits.
void put16(std::string& o, unsigned v) {
  put8(o, v);
  put8(o, v >> 8);
}
void put32(std::string& o, std::uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
void putI32(std::string& o, int v) { put32(o, static_cast<std::uint32_t>(v)); }
void putRgb(std::string& o, Rgb c) {
  put8(o, c.r);
  put8(o, c.g);
  put8(o, c.b);
}
// Copies the bit pattern through memcpy, since reading a double through an integer pointer is
// undefined in C++, and sends the low half first.
void putF64(std::string& o, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put32(o, static_cast<std::uint32_t>(bits));
  put32(o, static_cast<std::uint32_t>(bits >> 32));
}
void putBytes(std::string& o, std::string_view b) {
  put32(o, static_cast<std::uint32_t>(b.size()));
  o.append(b);
}
// Unsigned LEB128, and signed values zigzagged into it, so that the small steps between one
// operation and the next take a byte.
void putVar(std::string& o, std::uint64_t v) {
  // Seven bits at a time, lowest first, with the top bit meaning more follows: 300 becomes AC 02.
  while (v >= 0x80) {
    o.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  o.push_back(static_cast<char>(v));
}
// Zigzag puts the sign in the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3, so values from -64 to 63
// fit one byte.
void putSigned(std::string& o, long long v) {
  putVar(o, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// The renderer draws no operation that painted nothing inside its panel.
bool drawable(const PanelOp& op) { return !op.area.empty(); }

}  // namespace

// Picks the buffer by tag and leaves four bytes for the length, which endRecord() fills in. The
// start is kept as an offset because the string may move as it grows. One open record is tracked,
// so a caller that may be inside another must save record_ and recordStart_ and put them back.
void DisplayUpdateEncoder::beginRecord(std::uint8_t tag) {
  std::string& o = tag == update::kGlyph || tag == update::kFont || tag == update::kConsoleGlyph
                       ? glyphOut_
                       : out_;
  put8(o, tag);
  recordStart_ = o.size();
  put32(o, 0);
  record_ = &o;
}

void DisplayUpdateEncoder::endRecord() {
  std::string& o = *record_;
  // The four length bytes do not count themselves. Clearing record_ afterwards is why nested
  // callers restore it.
  const auto length = static_cast<std::uint32_t>(o.size() - recordStart_ - 4);
  for (int i = 0; i < 4; ++i) o[recordStart_ + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  record_ = nullptr;
}

// The id is the font's index in fonts_sent_, and glyphs_ runs parallel to it with one flag per
// byte value. A font seen for the first time gets its record at once, so that record precedes any
// glyph of the font. Ids last until start() clears both lists.
int DisplayUpdateEncoder::fontId(const FontSpec& font) {
  for (std::size_t i = 0; i < fonts_sent_.size(); ++i)
    if (fonts_sent_[i] == font) return static_cast<int>(i);
  const int id = static_cast<int>(fonts_sent_.size());
  fonts_sent_.push_back(font);
  glyphs_.emplace_back(256, false);
  const Fonts::TextFace f = fonts_.textFace(font, scale_);
  // The caller may have a panel or operation record open in out_. The font record goes to
  // glyphOut_, so the open record's bytes stay contiguous.
  std::string* outer = record_;
  const std::size_t outerStart = recordStart_;
  beginRecord(update::kFont);
  put16(*record_, id);
  put8(*record_, font.style & (kUnderline | kStrikeOut));
  for (int v : {f.metrics.ascent, f.metrics.cellHeight, f.underlineTop, f.underlineThickness,
                f.strikeTop, f.strikeThickness, f.scaledCellHeight})
    putI32(*record_, v);
  endRecord();
  record_ = outer;
  recordStart_ = outerStart;
  return id;
}

// The font must be an id from fontId(), since it indexes glyphs_ unchecked. A byte value is sent
// once per font: "ABBA" in a new font adds two glyph records, and the same text again adds none.
void DisplayUpdateEncoder::needText(int font, const FontSpec& spec, std::string_view text) {
  std::vector<bool>& have = glyphs_[font];
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (have[byte]) continue;
    have[byte] = true;
    const Fonts::GlyphCoverage g = fonts_.scaledGlyph(spec, scale_, byte);
    // beginRecord may be inside another record: glyphs have their own buffer.
    std::string* outer = record_;
    const std::size_t outerStart = recordStart_;
    beginRecord(update::kGlyph);
    put16(*record_, font);
    put8(*record_, byte);
    putI32(*record_, g.advance);
    putI32(*record_, g.left);
    putI32(*record_, g.top);
    put16(*record_, g.width);
    put16(*record_, g.height);
    // A glyph without coverage sends its metrics alone; the record length shows that no mask
    // follows.
    if (g.coverage)
      record_->append(reinterpret_cast<const char*>(g.coverage), std::size_t(g.width) * g.height);
    endRecord();
    record_ = outer;
    recordStart_ = outerStart;
  }
}

void DisplayUpdateEncoder::needConsoleGlyph(std::uint8_t ch, int cw, int chh) {
  if (cw <= 0 || chh <= 0) return;
  // Character in bits 0 to 7, width from bit 8, height from bit 20. Keys stay distinct while both
  // sizes are below 4096. The size belongs in the key because scaled cells can differ in size from
  // one column or row to the next.
  const std::uint32_t key = ch | (std::uint32_t(cw) << 8) | (std::uint32_t(chh) << 20);
  if (!consoleGlyphs_.insert(key).second) return;
  const std::uint8_t* mask = fonts_.consoleCoverage(ch, cw, chh);
  std::string* outer = record_;
  const std::size_t outerStart = recordStart_;
  beginRecord(update::kConsoleGlyph);
  put8(*record_, ch);
  put16(*record_, cw);
  put16(*record_, chh);
  put8(*record_, mask ? 0 : 1);  // 1: the cell is left white
  if (mask) record_->append(reinterpret_cast<const char*>(mask), std::size_t(cw) * chh);
  endRecord();
  record_ = outer;
  recordStart_ = outerStart;
}

// Forgets all that was sent and opens the message with the scale record. The -1 sizes and all-ones
// generations are values meant to match nothing real, so the comparisons that follow see a change.
// It writes into out_, so encode() must clear the buffers before calling it.
void DisplayUpdateEncoder::start(const Display& display, double s) {
  scale_ = s;
  display_ = &display;
  fresh_ = false;
  consoleRows_ = consoleColumns_ = -1;
  cells_.assign(std::size_t(kShownRows) * kConsoleColumns, ConsoleCell{});
  rowGen_.assign(kShownRows + 1, ~std::uint64_t(0));
  cellW_.assign(kConsoleColumns + 1, 0);
  cellH_.assign(kShownRows + 1, 0);
  // A width is the difference of two scaled edges rather than a scaled width, so the widths of a
  // row add up exactly to its last edge and rounding leaves no gaps or overlaps.
  for (int col = 1; col <= kConsoleColumns; ++col)
    cellW_[col] = scaledEdge(kCellWidth * col, s) - scaledEdge(kCellWidth * (col - 1), s);
  for (int row = 1; row <= kShownRows; ++row)
    cellH_[row] = scaledEdge(kGridTop + kCellHeight * row, s) -
                  scaledEdge(kGridTop + kCellHeight * (row - 1), s);
  consoleGlyphs_.clear();
  fonts_sent_.clear();
  glyphs_.clear();
  panels_.clear();
  layout_ = ~std::uint64_t(0);
  titleSent_ = false;
  beginRecord(update::kScale);
  putF64(*record_, s);
  put16(*record_, scaledEdge(kFrameWidth, s));
  put16(*record_, scaledEdge(kFrameHeight, s));
  endRecord();
}

// Skips rows whose generation is unchanged, then compares the remaining ones cell by cell with the
// kept copy. With all set, neither test applies and the shown cells go out in full.
void DisplayUpdateEncoder::encodeConsole(const TextConsole& console, bool all) {
  if (console.rows() != consoleRows_ || console.columns() != consoleColumns_) {
    consoleRows_ = console.rows();
    consoleColumns_ = console.columns();
    beginRecord(update::kConsoleSize);
    put16(*record_, consoleRows_);
    put16(*record_, consoleColumns_);
    endRecord();
    // After a size change the kept cells no longer tell what is on the page, so the shown cells
    // are sent again.
    all = true;
  }
  // cells_, cellW_ and cellH_ are sized for the shown grid, so a larger console is cut to it here.
  const int rows = std::min(kShownRows, console.rows());
  const int columns = std::min(kConsoleColumns, console.columns());
  for (int row = 1; row <= rows; ++row) {
    const std::uint64_t gen = console.rowGeneration(row);
    if (!all && gen == rowGen_[row]) continue;
    rowGen_[row] = gen;
    const ConsoleCell* now = console.rowCells(row);
    ConsoleCell* kept = cells_.data() + std::size_t(row - 1) * kConsoleColumns;
    int col = 0;
    while (col < columns) {
      if (!all && now[col] == kept[col]) {
        ++col;
        continue;
      }
      // A run from col to the last changed cell with no longer gap than kRunGap.
      int end = col + 1, last = col;
      // Changed cells at 10 and 14 share a run, as 14 - 10 is within the gap of 4, and the three
      // cells between go along. Changes at 10 and 15 make two runs.
      while (end < columns && end - last <= kRunGap) {
        if (all || !(now[end] == kept[end])) last = end;
        ++end;
      }
      beginRecord(update::kCells);
      put16(*record_, row);
      put16(*record_, col + 1);
      bool texts = false;
      for (int c = col; c <= last; ++c) {
        kept[c] = now[c];
        put8(*record_, now[c].ch);
        // Foreground in the high four bits, background in the low four: 7 on 1 gives 0x71.
        put8(*record_, ((now[c].fg & 15u) << 4) | (now[c].bg & 15u));
        // Called with the cells record still open; the glyph goes to the other buffer and record_
        // is restored. c counts from 0 but the size tables from 1, hence c + 1.
        needConsoleGlyph(now[c].ch, cellW_[c + 1], cellH_[row]);
        texts = texts || now[c].text != 0;
      }
      endRecord();
      // A cells record clears the cells' letters on the page; the run's letters follow it.
      if (texts) {
        beginRecord(update::kCellTexts);
        put16(*record_, row);
        put16(*record_, col + 1);
        for (int c = col; c <= last; ++c) put8(*record_, now[c].text);
        endRecord();
      }
      col = last + 1;
    }
  }
}

// Coordinates are sent as steps from the previous operation, kept in opContext_. A box at (10, 20)
// to (30, 40) after an operation at (10, 8) sends 0, 12, 20, 20. The reader has to update the same
// context in the same order.
void DisplayUpdateEncoder::putOp(const PanelOp& op) {
  std::string& o = *record_;
  OpContext& at = opContext_;
  if (op.kind == PanelOp::Kind::Box) {
    put8(o, update::kBoxOp);
    putSigned(o, static_cast<long long>(op.x1) - at.x);
    putSigned(o, static_cast<long long>(op.y1) - at.y);
    putSigned(o, static_cast<long long>(op.x2) - op.x1);
    putSigned(o, static_cast<long long>(op.y2) - op.y1);
    putRgb(o, op.outline);
    put8(o, op.fill ? 1 : 0);
    // The fill colour is written even when the flag is 0, so both cases have the same layout.
    putRgb(o, op.fill.value_or(Rgb{}));
    // A box moves the position but leaves font and colours alone, so a text after it can still
    // count as the same style as the text before it.
    at.x = op.x1;
    at.y = op.y1;
    return;
  }
  // Font and glyphs are requested before the operation is written; their records land in glyphOut_
  // and o still refers to the open record.
  const int font = fontId(op.font);
  needText(font, op.font, op.text);
  const bool sameStyle = font == at.font && op.fg == at.fg && op.bg == at.bg;
  // The page sums the advances of the glyphs it has; only a width that is not that is sent.
  const int sum = fonts_.textWidth(op.font, op.text);
  const bool givenWidth = op.width != sum || sum >= kMaxTextWidth;
  put8(o, update::kTextOp | (sameStyle ? update::kSameStyle : 0) |
              (givenWidth ? update::kGivenWidth : 0));
  putSigned(o, static_cast<long long>(op.x) - at.x);
  putSigned(o, static_cast<long long>(op.y) - at.y);
  if (!sameStyle) {
    putVar(o, static_cast<unsigned>(font));
    putRgb(o, op.fg);
    putRgb(o, op.bg);
  }
  if (givenWidth) putSigned(o, op.width);
  at.x = op.x;
  at.y = op.y;
  at.font = font;
  at.fg = op.fg;
  at.bg = op.bg;
  // Lengths and characters gather in texts_, which encodeOps() appends after the last operation,
  // so texts must be read back in operation order.
  putVar(texts_, op.text.size());
  texts_.append(op.text);
}

// Sends a panel's operations as a difference: one bit per operation already sent, telling whether
// it stays, followed by the new ones. An unchanged generation ends it early.
void DisplayUpdateEncoder::encodeOps(const Panel& panel, SentPanel& sent) {
  if (panel.generation() == sent.generation) return;
  sent.generation = panel.generation();
  drawable_.clear();
  for (const PanelOp& op : panel.ops())
    if (drawable(op)) drawable_.push_back(&op);
  // The log only drops operations and appends new ones, each with a serial never used
  // again: the page's operations that stay are those whose serial is still in the log, in
  // order, and after them come the new ones.
  std::size_t j = 0;
  std::size_t kept = 0;
  std::string bits;
  bits.reserve((sent.serials.size() + 7) / 8);
  unsigned byte = 0;
  // Both lists are walked once, which relies on ascending serials. With 3, 5, 8 sent and 5, 8, 9
  // in the log, the bits are 0, 1, 1 from the lowest up, giving byte 6, and 9 is new.
  for (std::size_t i = 0; i < sent.serials.size(); ++i) {
    while (j < drawable_.size() && drawable_[j]->serial < sent.serials[i]) ++j;
    if (j < drawable_.size() && drawable_[j]->serial == sent.serials[i]) {
      byte |= 1u << (i % 8);
      ++kept;
      ++j;
    }
    if (i % 8 == 7) {
      bits.push_back(static_cast<char>(byte));
      byte = 0;
    }
  }
  if (sent.serials.size() % 8) bits.push_back(static_cast<char>(byte));
  // The new ones are those past the last serial the page has.
  const std::uint64_t last = sent.serials.empty() ? 0 : sent.serials.back();
  std::size_t first = drawable_.size();
  while (first > 0 && drawable_[first - 1]->serial > last) --first;
  // The generation may move without altering what is drawn; nothing is sent if all old operations
  // stay and none is new.
  if (kept == sent.serials.size() && first == drawable_.size()) return;
  beginRecord(update::kOps);
  put32(*record_, static_cast<std::uint32_t>(panel.handle()));
  put32(*record_, static_cast<std::uint32_t>(sent.serials.size()));
  record_->append(bits);
  put32(*record_, static_cast<std::uint32_t>(drawable_.size() - first));
  // Steps and styles start afresh in each operations record, so it can be read without the one
  // before.
  opContext_ = OpContext{};
  texts_.clear();
  for (std::size_t k = first; k < drawable_.size(); ++k) putOp(*drawable_[k]);
  record_->append(texts_);
  endRecord();
  // From here the mirror lists exactly the drawable operations, in log order, which the next
  // call's bits are counted against.
  sent.serials.clear();
  for (const PanelOp* op : drawable_) sent.serials.push_back(op->serial);
}

// Sends the panel stack when it differs, then the operations panel by panel. The stack record
// comes first, so the handles are known when operations name them.
void DisplayUpdateEncoder::encodePanels(const Display& display) {
  const auto& panels = display.panels();
  bool same = layout_ == display.layoutGeneration() && panels.size() == panels_.size();
  if (!same) {
    // The stack as it is now, keeping what the page holds of each panel that stays.
    std::vector<SentPanel> next;
    next.reserve(panels.size());
    bool changed = panels.size() != panels_.size();
    for (std::size_t i = 0; i < panels.size(); ++i) {
      const Panel& p = *panels[i];
      auto old = std::find_if(panels_.begin(), panels_.end(),
                              [&](const SentPanel& s) { return s.handle == p.handle(); });
      SentPanel s;
      if (old != panels_.end()) s = std::move(*old);
      const bool placed = s.handle == p.handle() && s.x == p.x() && s.y == p.y() &&
                          s.w == p.width() && s.h == p.height() && s.caption == p.caption();
      if (!placed || i >= panels_.size() || panels_[i].handle != p.handle()) changed = true;
      // A new, moved, resized or recaptioned panel loses its list of sent operations, so
      // encodeOps() sends its content in full.
      if (!placed) s.generation = ~std::uint64_t(0), s.serials.clear();
      s.handle = p.handle();
      s.x = p.x();
      s.y = p.y();
      s.w = p.width();
      s.h = p.height();
      s.caption = p.caption();
      next.push_back(std::move(s));
    }
    panels_ = std::move(next);
    layout_ = display.layoutGeneration();
    // The layout generation can step with the stack ending up the same, as when a panel opens and
    // closes between two calls; no record is needed then.
    if (changed) {
      beginRecord(update::kPanels);
      put16(*record_, static_cast<unsigned>(std::min<std::size_t>(panels.size(), 0xFFFF)));
      for (std::size_t i = 0; i < panels.size() && i < 0xFFFF; ++i) {
        const Panel& p = *panels[i];
        put32(*record_, static_cast<std::uint32_t>(p.handle()));
        for (int v : {p.x(), p.y(), p.width(), p.height()}) putI32(*record_, v);
        if (p.hasTitleBar()) {
          const int font = fontId(update::kTitleFont);
          needText(font, update::kTitleFont, p.caption());
          put16(*record_, font);
          putI32(*record_, fonts_.textWidth(update::kTitleFont, p.caption()));
        } else {
          // Font 0xFFFF marks a panel without a title bar; the zero width keeps the entry's layout
          // the same.
          put16(*record_, 0xFFFF);
          putI32(*record_, 0);
        }
        putBytes(*record_, p.caption());
      }
      endRecord();
    }
  }
  // The index pairing holds because panels_ was rebuilt in stack order above, or the layout has
  // not changed since it was.
  for (std::size_t i = 0; i < panels.size(); ++i) encodeOps(*panels[i], panels_[i]);
}

void DisplayUpdateEncoder::encodeTitle(const Display& display) {
  const std::string_view title = display.title();
  // titleSent_ tells a title never sent from an empty one, so after a reset even an empty title
  // gets its record.
  if (titleSent_ && title == title_) return;
  titleSent_ = true;
  title_ = std::string(title);
  beginRecord(update::kTitle);
  putBytes(*record_, title_);
  endRecord();
}

// Returns an empty string when nothing changed. Otherwise a four-byte head, with the reset flag
// last, precedes the records.
std::string DisplayUpdateEncoder::encode(const Display& display, double scale) {
  const double s = clampFrameScale(scale);
  out_.clear();
  glyphOut_.clear();
  // Worked out before start(), which overwrites the state compared here.
  const bool whole = fresh_ || s != scale_ || display_ != &display;
  if (whole) start(display, s);
  encodeConsole(display.console, whole);
  encodePanels(display);
  encodeTitle(display);
  if (out_.empty() && glyphOut_.empty()) return {};
  std::string message;
  message.reserve(4 + glyphOut_.size() + out_.size());
  message.push_back('V');
  message.push_back('3');
  put8(message, update::kLayoutVersion);
  put8(message, whole ? update::kReset : 0);
  message += glyphOut_;
  message += out_;
  return message;
}

}  // namespace ventrask
