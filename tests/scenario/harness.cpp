// The scenario harness: rewrites every "dump" line of a script to a numbered file in a fresh
// temporary folder (keeping line numbers), runs the replay in-process, and parses the dumps
// back with a strict reader of the dump format, so a test sees exactly what the front end
// wrote.
#include "scenario/harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/replay/replay.h"

namespace ventrask::test {

namespace {

// Runs scripts through the replay and offers lookups on the screens they leave. The parser works
// through a dump from top to bottom, with DumpReader handing out whole lines and LineReader the
// fields inside one, and gives up at the first departure from the format. Console rows stay UTF-8
// bytes, so the length taken here from a lead byte is what lets them be counted and indexed by
// character. The lookups count rows and columns from 1 and answer a place off the screen with an
// empty value, 0 or -1.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// Byte offset of character n (0-based) of a UTF-8 row; the row's size when it has fewer.
std::size_t characterOffset(std::string_view row, int n) {
  // Steps from one lead byte to the next: in a row that starts with ║, character 1 is at byte 3. A
  // character cut off at the end can carry pos past the row, hence the limit on the return.
  std::size_t pos = 0;
  for (int i = 0; i < n && pos < row.size(); ++i)
    pos += utf8Length(static_cast<unsigned char>(row[pos]));
  return pos < row.size() ? pos : row.size();
}

// Needs pos inside the row, which cell() checks first. The payload bits of the lead are followed
// by six bits from each further byte: ╔ is E2 95 94, so c goes from 0x02 to 0x95 to 0x2554.
char32_t decodeAt(std::string_view row, std::size_t pos) {
  auto lead = static_cast<unsigned char>(row[pos]);
  std::size_t n = utf8Length(lead);
  // A character cut off by the end of the row gives 0, the value cell() also returns for a place
  // off the console.
  if (pos + n > row.size()) return 0;
  char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < n; ++i)
    c = (c << 6) | (static_cast<unsigned char>(row[pos + i]) & 0x3F);
  return c;
}

// Takes lower-case digits only, so a dump with upper-case hex counts as malformed. The -1 marks
// any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A cursor over one dump line.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  // Moves on only after a full match. A failed try leaves the cursor where it was, which lets
  // parseOp test one operation name after the other on the same line.
  bool literal(std::string_view s) {
    if (rest_.substr(0, s.size()) != s) return false;
    rest_.remove_prefix(s.size());
    return true;
  }
  // from_chars accepts a minus sign but no leading blank or plus, so the blanks between numbers
  // have to be matched as literals. A number too large for an int fails as well.
  bool integer(int& value) {
    auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (ec != std::errc{}) return false;
    rest_.remove_prefix(end - rest_.data());
    return true;
  }
  // Up to the next blank or the end.
  bool word(std::string& out) {
    std::size_t end = rest_.find(' ');
    out = std::string(rest_.substr(0, end));
    // The blank that ended the word stays unread, so the next literal has to begin with it, as "
    // fill=" does.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
    return !out.empty();
  }
  // Takes the whole word before measuring it, so a seven-digit colour is refused, not cut to six.
  // On failure out may already have changed.
  bool colour(std::string& out) {
    if (!word(out) || out.size() != 6) return false;
    for (char c : out)
      if (hexDigit(c) < 0) return false;
    return true;
  }
  // A quoted text with \" \\ and \xNN escapes.
  bool quoted(std::string& out) {
    if (!literal("\"")) return false;
    out.clear();
    while (!rest_.empty()) {
      char c = rest_.front();
      rest_.remove_prefix(1);
      // An unescaped quote is the one way to succeed; a line that ends before it falls out of the
      // loop and fails.
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (rest_.empty()) return false;
      char e = rest_.front();
      rest_.remove_prefix(1);
      if (e == '"' || e == '\\') {
        out += e;
      } else if (e == 'x' && rest_.size() >= 2 && hexDigit(rest_[0]) >= 0 &&
                 hexDigit(rest_[1]) >= 0) {
        // Exactly two digits belong to the escape: \x41 gives 4 * 16 + 1 = 65, the letter A, and a
        // digit after them is plain text.
        out += static_cast<char>(hexDigit(rest_[0]) * 16 + hexDigit(rest_[1]));
        rest_.remove_prefix(2);
      } else {
        return false;
      }
    }
    return false;
  }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

class DumpReader {
 public:
  explicit DumpReader(std::string_view text) : rest_(text) {}
  // The line handed out is a view into the text given to the constructor, so that text must stay
  // alive while lines are in use.
  bool line(std::string_view& out) {
    if (rest_.empty()) return false;
    std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return false;  // every line ends with a newline
    out = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return true;
  }
  // The line is used up even when it does not match, so a caller cannot try a second wording on
  // it.
  bool expect(std::string_view exact) {
    std::string_view l;
    return line(l) && l == exact;
  }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Requires 125 rows of 200 characters. Colour rows are plain hex, so their byte size is enough;
// console rows are counted by lead bytes, because a frame character takes three bytes. The colour
// lookups rely on these sizes.
bool readRows(DumpReader& in, std::vector<std::string>& rows, bool hex) {
  rows.clear();
  for (int r = 0; r < 125; ++r) {
    std::string_view l;
    if (!in.line(l)) return false;
    if (hex) {
      if (l.size() != 200) return false;
      for (char c : l)
        if (hexDigit(c) < 0) return false;
    } else {
      std::size_t n = 0;
      for (std::size_t pos = 0; pos < l.size();
           pos += utf8Length(static_cast<unsigned char>(l[pos])))
        ++n;
      if (n != 200) return false;
    }
    rows.emplace_back(l);
  }
  return true;
}

bool parseOp(std::string_view l, DumpPanel& panel) {
  LineReader in(l);
  if (in.literal("op box ")) {
    DumpBox b;
    // The chain runs from left to right and stops at the first failure, so the order of the terms
    // is the order of the fields in the line.
    if (!(in.integer(b.x1) && in.literal(" ") && in.integer(b.y1) && in.literal(" ") &&
          in.integer(b.x2) && in.literal(" ") && in.integer(b.y2) && in.literal(" outline=") &&
          in.colour(b.outline) && in.literal(" fill=") && in.word(b.fill) && in.atEnd()))
      return false;
    // The fill is either the word none or a colour, so it is read as a word and then checked by a
    // reader of its own.
    LineReader fill(b.fill);
    std::string check;
    if (b.fill != "none" && !fill.colour(check)) return false;
    panel.boxes.push_back(b);
  } else if (in.literal("op text ")) {
    DumpText t;
    if (!(in.integer(t.x) && in.literal(" ") && in.integer(t.y) && in.literal(" face=") &&
          in.quoted(t.face) && in.literal(" pt=") && in.integer(t.pt) && in.literal(" style=") &&
          in.integer(t.style) && in.literal(" fg=") && in.colour(t.fg) && in.literal(" bg=") &&
          in.colour(t.bg) && in.literal(" ") && in.quoted(t.text) && in.atEnd()))
      return false;
    panel.texts.push_back(t);
  } else {
    return false;
  }
  // The raw line is kept beside the parsed fields. boxes and texts lose the order between the two
  // kinds, while ops holds it for the golden comparison.
  panel.ops.emplace_back(l);
  return true;
}

bool parsePanel(DumpReader& dump, DumpPanel& panel) {
  std::string_view l;
  if (!dump.line(l)) return false;
  LineReader in(l);
  if (!(in.literal("panel ") && in.integer(panel.handle) && in.literal(" x=") &&
        in.integer(panel.x) && in.literal(" y=") && in.integer(panel.y) && in.literal(" w=") &&
        in.integer(panel.w) && in.literal(" h=") && in.integer(panel.h) && in.literal(" slots=") &&
        in.word(panel.slots) && in.literal(" caption=") && in.quoted(panel.caption) && in.atEnd()))
    return false;
  // Only the line "end" closes a panel; if the text runs out before it, the whole dump is
  // malformed.
  for (;;) {
    if (!dump.line(l)) return false;
    if (l == "end") return true;
    if (!parseOp(l, panel)) return false;
  }
}

bool onOff(std::string_view l, bool& on) {
  // The comma sets the flag and then returns true; any other line leaves the flag alone.
  if (l == "mouse on") return on = true, true;
  if (l == "mouse off") return on = false, true;
  return false;
}

std::string readFile(const std::filesystem::path& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  // Tells whether the file could be opened. An empty file still counts as read, and parseDump then
  // refuses it for lack of a first line.
  ok = static_cast<bool>(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Matches the whole string and gives the first hit in drawing order; the pointer leads into texts
// and lasts as long as they do.
const DumpText* DumpPanel::text(std::string_view t) const {
  for (const DumpText& d : texts)
    if (d.text == t) return &d;
  return nullptr;
}

const DumpText* DumpPanel::textContaining(std::string_view t) const {
  for (const DumpText& d : texts)
    if (d.text.find(t) != std::string::npos) return &d;
  return nullptr;
}

std::string Dump::consoleText(int row, int column, int length) const {
  if (row < 1 || row > static_cast<int>(console.size()) || column < 1 || length <= 0) return {};
  std::string_view r = console[row - 1];
  // Columns count from 1 and characterOffset from 0, hence the subtraction. A stretch that runs
  // past the row is cut short there.
  std::size_t begin = characterOffset(r, column - 1);
  std::size_t end = characterOffset(r, column - 1 + length);
  return std::string(r.substr(begin, end - begin));
}

char32_t Dump::cell(int row, int column) const {
  if (row < 1 || row > static_cast<int>(console.size()) || column < 1) return 0;
  std::string_view r = console[row - 1];
  std::size_t pos = characterOffset(r, column - 1);
  return pos < r.size() ? decodeAt(r, pos) : 0;
}

int Dump::fgAt(int row, int column) const {
  // The fixed limit of 200 is enough, since readRows accepts no other width. An empty Dump has no
  // rows, so each lookup on it gives -1.
  if (row < 1 || row > static_cast<int>(fgRows.size()) || column < 1 || column > 200) return -1;
  return hexDigit(fgRows[row - 1][column - 1]);
}

int Dump::bgAt(int row, int column) const {
  if (row < 1 || row > static_cast<int>(bgRows.size()) || column < 1 || column > 200) return -1;
  return hexDigit(bgRows[row - 1][column - 1]);
}

const DumpPanel* Dump::panelWithCaption(std::string_view caption) const {
  for (const DumpPanel& p : panels)
    if (p.caption == caption) return &p;
  return nullptr;
}

const DumpPanel* Dump::panelAt(int x, int y) const {
  for (const DumpPanel& p : panels)
    if (p.x == x && p.y == y) return &p;
  return nullptr;
}

const DumpPanel* Dump::panelWithText(std::string_view text) const {
  for (const DumpPanel& p : panels)
    if (p.textContaining(text)) return &p;
  return nullptr;
}

std::optional<Dump> parseDump(std::string_view text) {
  Dump d;
  DumpReader in(text);
  std::string_view l;
  if (!in.expect("ventrask-dump 1")) return std::nullopt;
  if (!in.line(l) || !onOff(l, d.mouseOn)) return std::nullopt;
  if (!in.line(l)) return std::nullopt;
  LineReader click(l);
  if (!(click.literal("click ") && click.integer(d.clickColumn) && click.literal(" ") &&
        click.integer(d.clickRow) && click.atEnd()))
    return std::nullopt;
  if (!in.line(l)) return std::nullopt;
  LineReader cursor(l);
  if (!(cursor.literal("cursor ") && cursor.integer(d.cursorRow) && cursor.literal(" ") &&
        cursor.integer(d.cursorColumn) && cursor.atEnd()))
    return std::nullopt;
  if (!in.line(l)) return std::nullopt;
  LineReader colours(l);
  if (!(colours.literal("colours ") && colours.integer(d.fg) && colours.literal(" ") &&
        colours.integer(d.bg) && colours.atEnd()))
    return std::nullopt;
  if (!in.line(l)) return std::nullopt;
  LineReader target(l);
  if (!target.literal("target ")) return std::nullopt;
  // After none the number is not tried and d.target keeps its initial value; zero or a negative
  // number is malformed.
  if (!target.literal("none") && !(target.integer(d.target) && d.target > 0)) return std::nullopt;
  if (!target.atEnd()) return std::nullopt;
  if (!in.expect("console") || !readRows(in, d.console, false)) return std::nullopt;
  if (!in.expect("fg") || !readRows(in, d.fgRows, true)) return std::nullopt;
  if (!in.expect("bg") || !readRows(in, d.bgRows, true)) return std::nullopt;
  if (!in.line(l)) return std::nullopt;
  LineReader panels(l);
  int count = 0;
  if (!(panels.literal("panels ") && panels.integer(count) && panels.atEnd() && count >= 0))
    return std::nullopt;
  // The count decides how many panels are read, so one too many in the text is caught by the atEnd
  // check after the loop.
  for (int i = 0; i < count; ++i) {
    DumpPanel p;
    if (!parsePanel(in, p)) return std::nullopt;
    d.panels.push_back(std::move(p));
  }
  if (!in.atEnd()) return std::nullopt;
  return d;
}

ScenarioResult runScenario(const std::filesystem::path& dataDir, std::string_view script) {
  // The dumps are written here and parsed before the function returns, when the destructor removes
  // the folder.
  TempDir folder;
  std::string rewritten;
  int dumps = 0;
  while (!script.empty()) {
    std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    // A last line without a newline is taken whole, and the emptied script then ends the loop.
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    // The trimmed body only serves to recognise a dump line; any other line is passed on as it was
    // written.
    std::string_view body = line;
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t' || body.back() == '\r'))
      body.remove_suffix(1);
    // "dump", with or without a file name, writes to the next numbered file.
    const bool dumpLine = body == "dump" || body.starts_with("dump ") || body.starts_with("dump\t");
    // A name in the script is dropped: in a script with "dump paged" and then "dump back", these
    // become dump-1.txt and dump-2.txt.
    if (dumpLine)
      rewritten +=
          "dump " + (folder.path() / ("dump-" + std::to_string(++dumps) + ".txt")).string();
    else
      rewritten += line;
    rewritten += '\n';
  }

  ScenarioResult result;
  std::string error;
  std::optional<Script> parsed = parseScript(rewritten, "script", error);
  if (!parsed) {
    // A script that does not parse is never run: the result carries exit code 2, the message and
    // no dumps.
    result.exitCode = 2;
    result.error = error + "\n";
    return result;
  }
  ReplayOptions options;
  options.dir = dataDir;
  std::ostringstream err;
  result.exitCode = runReplay(*parsed, options, err);
  result.error = err.str();
  // Goes by the number of dump lines, not by the files found. If the replay stops early, each
  // missing dump is reported and an empty Dump takes its place, so later positions still match the
  // script.
  for (int i = 1; i <= dumps; ++i) {
    bool read = false;
    std::string text = readFile(folder.path() / ("dump-" + std::to_string(i) + ".txt"), read);
    std::optional<Dump> dump = read ? parseDump(text) : std::nullopt;
    if (!dump) ADD_FAILURE() << "dump " << i << " of the scenario is missing or malformed";
    result.dumps.push_back(dump ? std::move(*dump) : Dump{});
  }
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ventrask-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X characters, so it needs the string's own buffer,
  // and path_ can only be set afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing, since an exception leaving a
  // destructor would end the test program.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  // Binary mode keeps the \r\n of the records as given, and a second write to the same name
  // replaces the first.
  std::ofstream out(path_ / std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path sampleDir() {
  return std::filesystem::path(VENTRASK_SOURCE_DIR) / "data/sample";
}

}  // namespace ventrask::test
