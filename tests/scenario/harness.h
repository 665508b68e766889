// Scenario harness: runs the real program in-process under a replay script and parses each
// dump the script asks for, so tests read what a user would see: console cells and panel ops.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventrask::test {

struct DumpText {  // one "op text" line
  int x = 0, y = 0;
  std::string face;
  int pt = 0, style = 0;
  std::string fg, bg;  // RRGGBB, lower-case hex
  std::string text;    // unescaped, UTF-8
};

struct DumpBox {  // one "op box" line
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string outline;
  std::string fill;  // RRGGBB or "none"
};

struct DumpPanel {
  int handle = 0, x = 0, y = 0, w = 0, h = 0;
  std::string slots;  // "1,2" or "-"
  std::string caption;
  std::vector<std::string> ops;  // raw op lines, in drawing order
  std::vector<DumpText> texts;   // the op text lines, in order
  std::vector<DumpBox> boxes;    // the op box lines, in order
  // First text op whose text equals / contains t.
  const DumpText* text(std::string_view t) const;
  const DumpText* textContaining(std::string_view t) const;
};

struct Dump {
  bool mouseOn = false;
  int clickColumn = 0, clickRow = 0;
  int cursorRow = 0, cursorColumn = 0;
  int fg = 0, bg = 0;
  int target = 0;  // 0 = none
  std::vector<std::string> console;  // 125 rows, UTF-8
  std::vector<std::string> fgRows, bgRows;
  std::vector<DumpPanel> panels;  // bottom first

  // Characters of a row (1-based row and column), as UTF-8.
  std::string consoleText(int row, int column, int length) const;
  // Code-page-437 character of a cell, as its Unicode code point.
  char32_t cell(int row, int column) const;
  int fgAt(int row, int column) const;
  int bgAt(int row, int column) const;
  const DumpPanel* panelWithCaption(std::string_view caption) const;
  const DumpPanel* panelAt(int x, int y) const;  // first panel placed at that screen position
  const DumpPanel* panelWithText(std::string_view text) const;  // first with a text containing it
};

struct ScenarioResult {
  int exitCode = 0;
  std::string error;        // what the run wrote to its error stream
  std::vector<Dump> dumps;  // one per dump line, in script order
};

// Runs script (replay syntax; each "dump" line may name any file or none: the harness
// redirects it) with dataDir as the program's folder. A malformed script gives exit code 2,
// its message in error and no dumps.
ScenarioResult runScenario(const std::filesystem::path& dataDir, std::string_view script);

// Parses dump text.
std::optional<Dump> parseDump(std::string_view text);

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The repository's sample data folder (data/sample).
std::filesystem::path sampleDir();

}  // namespace ventrask::test
