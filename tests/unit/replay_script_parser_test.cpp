/*
 * Checks how parseScript turns a replay script into lines: key, type and the click commands become
 * input events, while dump and shot become outputs with a file name. Blank lines and comments
 * yield nothing but still count in the line numbers. One malformed line makes the whole parse
 * fail, with a message that names the script and the line. The helpers parsed and keys reduce a
 * good script to its lines and a line to its key texts, which the tests compare.
 */
#include <gtest/gtest.h>

#include "platform/replay/replay.h"

namespace ventrask {
namespace {

using Kind = InputEvent::Kind;

// Joins the key texts of a line's events. A mouse event among them fails the test but does not
// stop it, since a function that returns a value cannot use the ASSERT macros.
std::string keys(const ScriptLine& line) {
  std::string s;
  for (const InputEvent& e : line.events) {
    EXPECT_EQ(e.kind, Kind::Key);
    s += e.key;
  }
  return s;
}

// For scripts that must parse. On failure it reports the parser's message and returns an empty
// script, so callers check the number of lines before they index into them.
Script parsed(std::string_view text) {
  std::string error;
  std::optional<Script> s = parseScript(text, "s.txt", error);
  EXPECT_TRUE(s) << error;
  return s ? *s : Script{};
}

TEST(ReplayScriptParser, KeyLinesGiveTheirKeyTexts) {
  struct Case {
    std::string_view line;
    // A std::string, since the key text of a function key starts with a zero byte, which would end
    // a plain C string at once.
    std::string key;
  } cases[] = {
      {"key a", "a"},
      {"key A", "A"},
      {"key /", "/"},
      {"key #", "#"},
      {"key  ", " "},
      {"key Space", " "},
      {"key Enter", "\r"},
      {"key Esc", "\x1b"},
      {"key Backspace", "\b"},
      {"key Tab", "\t"},
      {"key F1", std::string{'\0', char(59)}},
      {"key F12", std::string{'\0', char(134)}},
      {"key PageDown", std::string{'\0', char(81)}},
      {"key Delete", std::string{'\0', char(83)}},
      {"key Enter  ", "\r"},  // trailing blanks are not part of a name
      {"key é", "é"},         // a typed character is itself
      {"key ░", "░"},         // only code page 437 holds it
      {"key Œ", "Œ"},         // only Windows-1252 holds it
      {"key €", "€"},
  };
  for (const Case& c : cases) {
    Script s = parsed(c.line);
    ASSERT_EQ(s.lines.size(), 1u) << c.line;
    EXPECT_EQ(s.lines[0].kind, ScriptLine::Kind::Input);
    EXPECT_EQ(keys(s.lines[0]), c.key) << c.line;
  }
}

// Blanks at the end of a type line are typed, so "Ab c" with two blanks after it makes 6 events.
// Events follow characters and not bytes: the four letters of the last line take 8 bytes in UTF-8
// but make 4 events.
TEST(ReplayScriptParser, TypeGivesOneKeyPerCharacterKeepingBlanks) {
  Script s = parsed("type Ab c  \ntype ß/\ntype ÁŠŽŒ");
  ASSERT_EQ(s.lines.size(), 3u);
  EXPECT_EQ(s.lines[0].events.size(), 6u);
  EXPECT_EQ(keys(s.lines[0]), "Ab c  ");
  EXPECT_EQ(keys(s.lines[1]), "ß/");
  EXPECT_EQ(s.lines[2].events.size(), 4u);
  EXPECT_EQ(keys(s.lines[2]), "ÁŠŽŒ");
}

// The numbers are column, then row, and extra blanks around them are ignored. A double click is
// two events on the same cell, a press followed by MouseDouble, as the program would get them from
// a mouse; a right click is a press with button 2.
TEST(ReplayScriptParser, ClicksGiveMouseEventsOnTheCell) {
  Script s = parsed("click 50 15\nrclick 1 125\ndclick  200   1 ");
  ASSERT_EQ(s.lines.size(), 3u);
  const auto& click = s.lines[0].events;
  ASSERT_EQ(click.size(), 1u);
  EXPECT_EQ(click[0].kind, Kind::MousePress);
  EXPECT_EQ(click[0].cell, (CellPoint{50, 15}));
  EXPECT_EQ(click[0].button, 1);
  const auto& right = s.lines[1].events;
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].button, 2);
  EXPECT_EQ(right[0].cell, (CellPoint{1, 125}));
  const auto& twice = s.lines[2].events;
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(twice[0].kind, Kind::MousePress);
  EXPECT_EQ(twice[1].kind, Kind::MouseDouble);
  EXPECT_EQ(twice[1].cell, (CellPoint{200, 1}));
  EXPECT_EQ(twice[1].button, 1);
}

TEST(ReplayScriptParser, SkipsBlankAndCommentLinesAndKeepsLineNumbers) {
  Script s =
      parsed("# start\r\n\r\n   \n  # indented comment\ndump a.txt\r\nkey a\r\nshot b c.png \n");
  // Four of the seven lines are blank or comments, one of them indented, so the first line kept is
  // number 5.
  ASSERT_EQ(s.lines.size(), 3u);
  EXPECT_EQ(s.lines[0].kind, ScriptLine::Kind::Dump);
  EXPECT_EQ(s.lines[0].lineNumber, 5);
  EXPECT_EQ(s.lines[0].file, "a.txt");
  EXPECT_EQ(s.lines[1].lineNumber, 6);
  EXPECT_EQ(keys(s.lines[1]), "a");  // the CR of a CR LF file is not a key
  EXPECT_EQ(s.lines[2].kind, ScriptLine::Kind::Shot);
  // Blanks inside a file name are kept and those at the end are dropped.
  EXPECT_EQ(s.lines[2].file, "b c.png");
  EXPECT_TRUE(parsed("").lines.empty());
}

// The last word is a scale only if all of it is a number and a file name stands before it. So
// "shot 2" writes to a file named 2 at scale 1, and "a.png 2x" is a file name as a whole.
TEST(ReplayScriptParser, ShotTakesAScaleAfterTheFile) {
  const struct {
    const char* line;
    const char* file;
    double scale;
  } cases[] = {
      {"shot a.png", "a.png", 1.0},       {"shot a.png 2", "a.png", 2.0},
      {"shot a b.png 1.5 ", "a b.png", 1.5}, {"shot a.png 0.75", "a.png", 0.75},
      {"shot 2", "2", 1.0},               {"shot a.png 2x", "a.png 2x", 1.0},
      {"shot a.png 1.2.3", "a.png 1.2.3", 1.0},
  };
  for (const auto& c : cases) {
    Script s = parsed(c.line);
    ASSERT_EQ(s.lines.size(), 1u) << c.line;
    EXPECT_EQ(s.lines[0].file, c.file) << c.line;
    // An exact comparison of doubles works here because 0.75, 1, 1.5 and 2 have exact binary
    // values.
    EXPECT_EQ(s.lines[0].scale, c.scale) << c.line;
  }
  // A dump's file keeps its last word.
  EXPECT_EQ(parsed("dump a 2").lines[0].file, "a 2");
}

// A message is the script name, the line number, the command where it is known, and the reason. A
// number too large to read, such as 99999999999, gets the same message as a word that is no
// number, while 0, 201 and -1 are read and then refused as outside the console.
TEST(ReplayScriptParser, MalformedLinesNameTheScriptAndLine) {
  struct Case {
    // A view with its own length, so that the last case can hold a zero byte in the middle of its
    // text.
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"jump 3", "s.txt:1: unknown command \"jump\""},
      {"Key a", "s.txt:1: unknown command \"Key\""},
      {"key a\n\nkeys", "s.txt:3: unknown command \"keys\""},
      {"key", "s.txt:1: key: missing key"},
      {"key ab", "s.txt:1: key: unknown key name \"ab\""},
      {"key enter", "s.txt:1: key: unknown key name \"enter\""},
      {"key F13", "s.txt:1: key: unknown key name \"F13\""},
      {"key Ő", "s.txt:1: key: character \"Ő\" cannot be typed (neither Windows-1252 nor code page 437 holds it)"},
      {"key \xff", "s.txt:1: key: invalid UTF-8"},
      {"type", "s.txt:1: type: missing text"},
      {"type ", "s.txt:1: type: missing text"},
      {"type ab\xc3", "s.txt:1: type: invalid UTF-8"},
      {"click", "s.txt:1: click: expected a column and a row"},
      {"click 5", "s.txt:1: click: expected a column and a row"},
      {"click 5 6 7", "s.txt:1: click: expected a column and a row"},
      {"click x 6", "s.txt:1: click: expected a column and a row"},
      {"rclick 5 6x", "s.txt:1: rclick: expected a column and a row"},
      {"dclick 5.0 6", "s.txt:1: dclick: expected a column and a row"},
      {"click 99999999999 6", "s.txt:1: click: expected a column and a row"},
      {"click 0 6",
       "s.txt:1: click: cell 0 6 lies outside the console (columns 1-200, rows 1-125)"},
      {"click 201 6",
       "s.txt:1: click: cell 201 6 lies outside the console (columns 1-200, rows 1-125)"},
      {"click 5 126",
       "s.txt:1: click: cell 5 126 lies outside the console (columns 1-200, rows 1-125)"},
      {"click -1 6",
       "s.txt:1: click: cell -1 6 lies outside the console (columns 1-200, rows 1-125)"},
      {"dump", "s.txt:1: dump: missing file"},
      {"dump   ", "s.txt:1: dump: missing file"},
      {"key a\r\nshot\r\n", "s.txt:2: shot: missing file"},
      {"shot a.png 0.1", "s.txt:1: shot: scale \"0.1\" is outside 0.25 to 4"},
      {"shot a.png 5", "s.txt:1: shot: scale \"5\" is outside 0.25 to 4"},
      // A quoted piece of the line: control bytes escaped, the first 80 characters only.
      {"jump\x1b[2J\x07", "s.txt:1: unknown command \"jump\\x1b[2J\\x07\""},
      {"key \"\\", "s.txt:1: key: unknown key name \"\\\"\\\\\""},
      {std::string_view("nu\0l", 4), "s.txt:1: unknown command \"nu\\x00l\""},
  };
  for (const Case& c : cases) {
    std::string error;
    // A good line before the bad one does not save the script: "key a" followed by "keys" still
    // gives no result.
    EXPECT_FALSE(parseScript(c.text, "s.txt", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ReplayScriptParser, MessagesQuoteAtMostEightyCharacters) {
  std::string error;
  // A control byte counts as one character although it is quoted as four, so the quote holds the x
  // and 79 escapes, 1 + 79 * 4 = 317 characters. The dots that mark the cut stand after the
  // closing quote.
  const std::string longName = "x" + std::string(1000000, '\x01');
  EXPECT_FALSE(parseScript(longName, "s.txt", error));
  EXPECT_EQ(error, "s.txt:1: unknown command \"x" + [] {
    std::string s;
    for (int i = 0; i < 79; ++i) s += "\\x01";
    return s;
  }() + "\"...");
  // Characters, not bytes: 80 two-byte letters are quoted whole.
  std::string letters;
  // 81 letters are one too many: the first 80, which are 160 bytes, are quoted and the dots
  // follow. Exactly 80 letters, as in the last check, are quoted without dots.
  for (int i = 0; i < 81; ++i) letters += "\xc3\xa1";
  EXPECT_EQ(quotedForMessage(letters), '"' + letters.substr(0, 160) + "\"...");
  EXPECT_EQ(quotedForMessage(letters.substr(0, 160)), '"' + letters.substr(0, 160) + '"');
}

}  // namespace
}  // namespace ventrask
