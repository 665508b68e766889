// Wire version 3's updates: a table of changes to a display and the records the next update
// holds for them, read back with a small reader of the documented layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_update.h"

namespace ventrask {
namespace {

struct Record {
  int tag = 0;
  std::string payload;
};

struct Update {
  bool valid = false;
  bool reset = false;
  std::vector<Record> records;
  int count(int tag) const {
    int n = 0;
    for (const auto& r : records) n += r.tag == tag;
    return n;
  }
  const Record* first(int tag) const {
    for (const auto& r : records)
      if (r.tag == tag) return &r;
    return nullptr;
  }
};

std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}
unsigned u16(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8);
}

Update read(const std::string& m) {
  Update u;
  if (m.size() < 4 || m[0] != 'V' || m[1] != '3' || m[2] != update::kLayoutVersion) return u;
  u.reset = m[3] & update::kReset;
  std::size_t at = 4;
  while (at < m.size()) {
    if (at + 5 > m.size()) return u;
    Record r;
    r.tag = static_cast<std::uint8_t>(m[at]);
    const std::uint32_t length = u32(m, at + 1);
    if (at + 5 + length > m.size()) return u;
    r.payload = m.substr(at + 5, length);
    u.records.push_back(std::move(r));
    at += 5 + length;
  }
  u.valid = true;
  return u;
}

// An operations record read back: the held count, the keep bits, and each appended
// operation with its place, style and text resolved as the page resolves them.
struct ReadOp {
  int kind = 0, x = 0, y = 0, x2 = 0, y2 = 0, font = -1, width = -1;  // width -1: left out
  std::string fg, bg, text, head;  // head: the operation's own bytes before the texts
};
struct ReadOps {
  bool valid = false;
  std::uint32_t handle = 0, held = 0;
  std::string keep;
  std::vector<ReadOp> ops;
};

ReadOps readOps(const std::string& p) {
  ReadOps r;
  std::size_t at = 0;
  auto need = [&](std::size_t n) { return at + n <= p.size(); };
  auto var = [&](std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (!need(1)) return false;
      const auto b = static_cast<std::uint8_t>(p[at++]);
      v |= std::uint64_t(b & 0x7F) << shift;
      if (b < 0x80) return true;
    }
    return false;
  };
  auto svar = [&](int& v) {
    std::uint64_t u;
    if (!var(u)) return false;
    v = static_cast<int>(u & 1 ? -static_cast<long long>((u + 1) / 2) : static_cast<long long>(u / 2));
    return true;
  };
  if (!need(8)) return r;
  r.handle = u32(p, 0);
  r.held = u32(p, 4);
  at = 8;
  if (!need((r.held + 7) / 8 + 4)) return r;
  r.keep = p.substr(at, (r.held + 7) / 8);
  at += r.keep.size();
  const std::uint32_t added = u32(p, at);
  at += 4;
  int x = 0, y = 0, font = -1;
  std::string fg, bg;
  for (std::uint32_t i = 0; i < added; ++i) {
    const std::size_t start = at;
    if (!need(1)) return r;
    const auto head = static_cast<std::uint8_t>(p[at++]);
    ReadOp op;
    op.kind = head & 3;
    int dx, dy;
    if (!svar(dx) || !svar(dy)) return r;
    op.x = x += dx;
    op.y = y += dy;
    if (op.kind == update::kBoxOp) {
      int w, h;
      if (!svar(w) || !svar(h) || !need(7)) return r;
      op.x2 = op.x + w;
      op.y2 = op.y + h;
      op.fg = p.substr(at, 3);
      op.bg = p[at + 3] ? p.substr(at + 4, 3) : "";
      at += 7;
    } else if (op.kind == update::kTextOp) {
      if (!(head & update::kSameStyle)) {
        std::uint64_t f;
        if (!var(f) || !need(6)) return r;
        font = static_cast<int>(f);
        fg = p.substr(at, 3);
        bg = p.substr(at + 3, 3);
        at += 6;
      }
      op.font = font;
      op.fg = fg;
      op.bg = bg;
      if ((head & update::kGivenWidth) && !svar(op.width)) return r;
    } else {
      return r;
    }
    op.head = p.substr(start, at - start);
    r.ops.push_back(op);
  }
  for (ReadOp& op : r.ops) {
    if (op.kind != update::kTextOp) continue;
    std::uint64_t n;
    if (!var(n) || !need(n)) return r;
    op.text = p.substr(at, n);
    at += n;
  }
  r.valid = at == p.size();
  return r;
}

class DisplayUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    fonts = Fonts::create(error).release();
    ASSERT_NE(fonts, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete fonts;
    fonts = nullptr;
  }
  void SetUp() override {
    display = std::make_unique<Display>(*fonts);
    encoder = std::make_unique<DisplayUpdateEncoder>(*fonts);
  }
  static Fonts* fonts;
  std::unique_ptr<Display> display;
  std::unique_ptr<DisplayUpdateEncoder> encoder;
};
Fonts* DisplayUpdateTest::fonts = nullptr;

TEST_F(DisplayUpdateTest, FirstUpdateCarriesTheWholeStateAtItsScale) {
  for (double s : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(s);
    DisplayUpdateEncoder enc(*fonts);
    display->console.printAt(1, 1, "Hi");
    Update u = read(enc.encode(*display, s));
    ASSERT_TRUE(u.valid);
    EXPECT_TRUE(u.reset);
    const Record* scale = u.first(update::kScale);
    ASSERT_NE(scale, nullptr);
    double got = 0;
    std::memcpy(&got, scale->payload.data(), 8);
    EXPECT_EQ(got, s);
    EXPECT_EQ(u16(scale->payload, 8), unsigned(scaledEdge(kFrameWidth, s)));
    EXPECT_EQ(u16(scale->payload, 10), unsigned(scaledEdge(kFrameHeight, s)));
    EXPECT_EQ(u.count(update::kConsoleSize), 1);
    // Every shown row, whole, and each distinct character's glyph once at the cell size.
    EXPECT_EQ(u.count(update::kCells), (kFrameHeight - kGridTop) / kCellHeight);
    const Record* cells = u.first(update::kCells);
    EXPECT_EQ(cells->payload.size(), 4u + 2 * kConsoleColumns);
    EXPECT_EQ(u.count(update::kConsoleGlyph), 3);  // 'H', 'i', ' '
    const Record* g = u.first(update::kConsoleGlyph);
    const unsigned cw = u16(g->payload, 1), ch = u16(g->payload, 3);
    EXPECT_EQ(cw, unsigned(scaledEdge(kCellWidth, s)));
    EXPECT_EQ(ch, unsigned(scaledEdge(kGridTop + kCellHeight, s) - scaledEdge(kGridTop, s)));
    EXPECT_EQ(g->payload.size(), 6u + cw * ch);
    // Nothing changed since: no update.
    EXPECT_EQ(enc.encode(*display, s), "");
  }
}

struct Case {
  const char* what;
  std::function<void(Display&)> change;
  std::map<int, int> records;  // tag -> how many the update holds
};

TEST_F(DisplayUpdateTest, EachChangeGivesItsRecords) {
  using namespace update;
  const Case cases[] = {
      {"nothing", [](Display&) {}, {}},
      {"a console text in known characters",
       [](Display& d) { d.console.printAt(3, 5, "   "); },
       {}},  // the same blanks: no change at all
      {"a console text", [](Display& d) { d.console.printAt(3, 5, "AB"); },
       {{kCells, 1}, {kConsoleGlyph, 2}}},
      {"two changes far apart in one row",
       [](Display& d) {
         d.console.printAt(4, 1, "x");
         d.console.printAt(4, 100, "x");
       },
       {{kCells, 2}, {kConsoleGlyph, 1}}},
      {"a panel opens", [](Display& d) { d.openPanel("Title", 10, 30, 200, 100); },
       {{kPanels, 1}, {kFont, 1}, {kGlyph, 5}, {kTitle, 1}}},  // T, i, t, l, e
      {"a panel without caption is named (a record view)",
       [](Display& d) {
         d.setTarget(d.openPanel("", 10, 30, 200, 100));
         d.nameTarget("KRAKA");
       },
       {{kPanels, 1}, {kTitle, 1}}},
      {"a Windows-1252 text with letters code page 437 lacks, in console cells",
       [](Display& d) {
         d.console.locate(2, 1);
         d.console.printWindows1252("\xC1\x8A\x8C");
       },
       {{kCells, 1}, {kCellTexts, 1}, {kConsoleGlyph, 1}}},  // '?' three times
      {"a Windows-1252 text code page 437 holds, in console cells",
       [](Display& d) {
         d.console.locate(2, 1);
         d.console.printWindows1252("\xC4\xE9");
       },
       {{kCells, 1}, {kConsoleGlyph, 2}}},  // Ä and é are in code page 437
      {"a panel without caption opens and is drawn in",
       [](Display& d) {
         d.setTarget(d.openPanel("", 10, 30, 200, 100));
         d.printAt(2, 3, "ab");
         d.box(0, 40, 20, 60, kBlack, kWhite);
       },
       {{kPanels, 1}, {kOps, 1}, {kFont, 1}, {kGlyph, 2}}},
      {"a box that paints nothing inside its panel",
       [](Display& d) {
         d.setTarget(d.openPanel("", 10, 30, 50, 50));
         d.box(500, 500, 520, 520, kBlack, std::nullopt);
       },
       {{kPanels, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_FALSE(encoder->encode(*display, 1.0).empty());
    c.change(*display);
    const std::string m = encoder->encode(*display, 1.0);
    if (c.records.empty()) {
      EXPECT_EQ(m, "");
      continue;
    }
    Update u = read(m);
    ASSERT_TRUE(u.valid);
    EXPECT_FALSE(u.reset);
    std::map<int, int> got;
    for (const auto& r : u.records) ++got[r.tag];
    EXPECT_EQ(got, c.records);
  }
}

TEST_F(DisplayUpdateTest, PanelOperationsAreSentOnceAndCoveredOnesDropped) {
  encoder->encode(*display, 1.0);
  const int h = display->openPanel("", 0, 30, 300, 100);
  display->setTarget(h);
  display->printAt(0, 0, "Name");
  display->box(0, 40, 10, 50, kRed, std::nullopt);
  encoder->encode(*display, 1.0);
  // The same field written again covers the first text: one kept (the box), one dropped,
  // one added.
  display->printAt(0, 0, "Other here");
  Update u = read(encoder->encode(*display, 1.0));
  ASSERT_TRUE(u.valid);
  const Record* ops = u.first(update::kOps);
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(u32(ops->payload, 0), std::uint32_t(h));
  EXPECT_EQ(u32(ops->payload, 4), 2u);                      // the page held two
  EXPECT_EQ(static_cast<std::uint8_t>(ops->payload[8]), 2);  // keeps the second
  EXPECT_EQ(u32(ops->payload, 9), 1u);                      // one appended
  const ReadOps read = readOps(ops->payload);
  ASSERT_TRUE(read.valid);
  ASSERT_EQ(read.ops.size(), 1u);
  EXPECT_EQ(read.ops[0].kind, update::kTextOp);
  EXPECT_EQ(read.ops[0].text, "Other here");
  // Only the characters "Name" did not have are new glyphs: O, t, h, r and the blank.
  EXPECT_EQ(u.count(update::kGlyph), 5);
}

// A list page drawn again with other texts in the same places: each operation is written
// against the one before it, so the operations' bytes repeat the last page's exactly and
// only the texts differ (what the session's kept deflate stream turns into references).
TEST_F(DisplayUpdateTest, OperationsOfARedrawnListRepeatAndOnlyTheirTextsDiffer) {
  encoder->encode(*display, 1.0);
  const int h = display->openPanel("", 0, 30, 400, 300);
  display->setTarget(h);
  auto page = [&](const std::vector<std::string>& names) {
    display->box(0, 0, 400, 300, kWhite, kWhite);
    for (std::size_t i = 0; i < names.size(); ++i) {
      display->setFont("arial", 10, 0);
      display->printAt(10, 20 * int(i), names[i]);
      display->setFont("arial", 10, kBold);
      display->printAt(200, 20 * int(i), "a/b");
      display->printAt(240, 20 * int(i), "c");
    }
    const Update u = read(encoder->encode(*display, 1.0));
    EXPECT_TRUE(u.valid);
    const Record* ops = u.first(update::kOps);
    return ops ? readOps(ops->payload) : ReadOps{};
  };
  const ReadOps one = page({"ALPHA", "BETA", "GAMMA"});
  const ReadOps two = page({"DELTA 1", "EPSILON", "ZETA-2"});
  ASSERT_TRUE(one.valid);
  ASSERT_TRUE(two.valid);
  ASSERT_EQ(one.ops.size(), 10u);  // the box and nine texts
  ASSERT_EQ(two.ops.size(), 10u);
  EXPECT_EQ(two.held, 10u);
  EXPECT_EQ(two.keep, std::string(2, '\0'));  // the new box covers them all
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(one.ops[i].head, two.ops[i].head);
    EXPECT_EQ(two.ops[i].width, -1);  // the page sums the advances
  }
  EXPECT_EQ(two.ops[1].text, "DELTA 1");
  EXPECT_EQ(two.ops[1].x, 10);
  EXPECT_EQ(two.ops[7].y, 40);
  EXPECT_EQ(two.ops[9].x, 240);
  EXPECT_EQ(two.ops[9].text, "c");
  EXPECT_NE(two.ops[1].font, two.ops[2].font);
  EXPECT_EQ(two.ops[2].font, two.ops[6].font);
  EXPECT_EQ(two.ops[3].font, two.ops[2].font);
  // A text in the style of the one before says only its head and its steps.
  EXPECT_EQ(two.ops[3].head.size(), 3u);
  EXPECT_GT(two.ops[2].head.size(), 3u);
}

TEST_F(DisplayUpdateTest, ClosingAndRestackingResendTheStackOnly) {
  encoder->encode(*display, 1.0);
  const int a = display->openPanel("A", 0, 30, 100, 100);
  display->openPanel("B", 50, 60, 100, 100);
  encoder->encode(*display, 1.0);
  display->setTarget(a);
  display->closeTarget();
  Update u = read(encoder->encode(*display, 1.0));
  ASSERT_TRUE(u.valid);
  ASSERT_EQ(u.records.size(), 1u);
  EXPECT_EQ(u.records[0].tag, update::kPanels);
  EXPECT_EQ(u16(u.records[0].payload, 0), 1u);
}

TEST_F(DisplayUpdateTest, ANewScaleStartsThePageAfresh) {
  display->console.printAt(1, 1, "Q");
  encoder->encode(*display, 1.0);
  Update u = read(encoder->encode(*display, 2.0));
  ASSERT_TRUE(u.valid);
  EXPECT_TRUE(u.reset);
  EXPECT_EQ(u.count(update::kScale), 1);
  EXPECT_EQ(u.count(update::kConsoleGlyph), 2);
  encoder->reset();
  EXPECT_TRUE(read(encoder->encode(*display, 2.0)).reset);
}

TEST_F(DisplayUpdateTest, ConsoleOfOtherSizesSendsOnlyItsCells) {
  encoder->encode(*display, 1.0);
  display->console.setSize(3, 10);
  Update u = read(encoder->encode(*display, 1.0));
  ASSERT_TRUE(u.valid);
  EXPECT_EQ(u.count(update::kConsoleSize), 1);
  EXPECT_EQ(u.count(update::kCells), 3);
  EXPECT_EQ(u.first(update::kCells)->payload.size(), 4u + 2 * 10);
}

TEST_F(DisplayUpdateTest, TheTitleIsTheTopmostPanelsNameOrCaption) {
  const auto title = [](const Update& u) {
    const Record* t = u.first(update::kTitle);
    return t ? t->payload.substr(4, u32(t->payload, 0)) : std::string("(none)");
  };
  // Every reset update says the title, an empty one too.
  EXPECT_EQ(title(read(encoder->encode(*display, 1.0))), "");
  display->openPanel("Search", 0, 30, 300, 100);
  const int record = display->openPanel("", 0, 160, 300, 100);
  display->setTarget(record);
  display->nameTarget("STU\xC1\x8A\x8C 6052");
  EXPECT_EQ(title(read(encoder->encode(*display, 1.0))), "STU\xC1\x8A\x8C 6052");
  // Unchanged: not said again; after a reset, said again.
  display->printAt(0, 0, "x");
  EXPECT_EQ(title(read(encoder->encode(*display, 1.0))), "(none)");
  encoder->reset();
  EXPECT_EQ(title(read(encoder->encode(*display, 1.0))), "STU\xC1\x8A\x8C 6052");
  // The named panel closes: the caption below names the screen.
  display->closeTarget();
  EXPECT_EQ(title(read(encoder->encode(*display, 1.0))), "Search");
}

TEST_F(DisplayUpdateTest, CellTextsFollowTheirRunAndGoWithIt) {
  encoder->encode(*display, 1.0);
  display->console.locate(5, 3);
  display->console.printWindows1252("A\x8A\xC1");  // A, Š, Á: the last two show '?'
  Update u = read(encoder->encode(*display, 1.0));
  ASSERT_TRUE(u.valid);
  ASSERT_EQ(u.count(update::kCellTexts), 1);
  std::size_t cells = 0, texts = 0;
  for (std::size_t i = 0; i < u.records.size(); ++i) {
    if (u.records[i].tag == update::kCells) cells = i;
    if (u.records[i].tag == update::kCellTexts) texts = i;
  }
  EXPECT_EQ(texts, cells + 1);
  const std::string& run = u.records[cells].payload;
  const std::string& side = u.records[texts].payload;
  EXPECT_EQ(side.substr(0, 4), run.substr(0, 4));  // the same row and column
  ASSERT_EQ(side.size(), 4 + (run.size() - 4) / 2);
  EXPECT_EQ(side.substr(4), std::string("\0\x8A\xC1", 3));
  EXPECT_EQ(run.substr(4), "Ap?p?p");  // as the console shows it, grey (7) on black: 0x70
  // Written over with a plain text: its cells record alone clears them on the page.
  display->console.printAt(5, 3, "xyz");
  u = read(encoder->encode(*display, 1.0));
  EXPECT_EQ(u.count(update::kCells), 1);
  EXPECT_EQ(u.count(update::kCellTexts), 0);
}

}  // namespace
}  // namespace ventrask
