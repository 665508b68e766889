// The replay script parser: one command a line (LF or CR LF), blank lines and lines whose first
// non-blank character is '#' skipped. Each input line becomes the events it stands for (a key
// text per typed character, a press and a double-click event for dclick); the first malformed
// line stops the parse with "NAME:LINE: message".
#include <charconv>
#include <string>

#include "display/code_pages.h"
#include "display/keys.h"
#include "platform/replay/replay.h"

#include "display/geometry.h"
#include "display/utf8.h"

namespace ventrask {

namespace {

// Scripts are parsed in a single pass over string views into the caller's text. parseScript cuts
// off one line at a time and parseLine splits the command from its argument, then hands both to
// parseKey, parseType, parseClick or parseFile, which fill the ScriptLine. Each of these returns
// false with a message that names no line; parseScript alone adds the script's name and line
// number. What the Script keeps is copied out of the views, so the text need not outlive the call.
constexpr std::size_t kQuotedCharacters = 80;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

InputEvent keyEvent(std::string key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = std::move(key);
  return e;
}

// The key text of one typed character (display/keys.h). Returns false with a message when
// it has none.
bool characterKey(std::string_view text, std::size_t& pos, std::string& key, std::string& message) {
  // The start is kept because pos tells the two failures apart: unmoved means the bytes did not
  // decode, moved means a whole character was read that has no key, and the message can quote
  // exactly that character.
  const std::size_t start = pos;
  auto typed = characterKeyText(text, pos);
  if (!typed) {
    message = pos == start ? "invalid UTF-8"
                           : "character " + quotedForMessage(text.substr(start, pos - start)) +
                                 " cannot be typed (neither Windows-1252 nor code page 437 holds it)";
    return false;
  }
  key = std::move(*typed);
  return true;
}

bool parseKey(std::string_view arg, ScriptLine& line, std::string& message) {
  // A lone blank is the space key; otherwise trailing blanks are not part of the key.
  if (arg != " " && arg != "\t") arg = trimRight(arg);
  if (arg.empty()) {
    message = "key: missing key";
    return false;
  }
  // Names are tried before single characters, so an argument found in the name list never reaches
  // the character path.
  if (auto named = keyTextForName(arg)) {
    line.events.push_back(keyEvent(*named));
    return true;
  }
  std::size_t pos = 0;
  std::string key;
  if (!characterKey(arg, pos, key, message)) {
    message = "key: " + message;
    return false;
  }
  // One character must use up the whole argument: "ab" decodes "a", leaves pos at 1 of 2, and is
  // reported as an unknown name.
  if (pos != arg.size()) {
    message = "key: unknown key name " + quotedForMessage(arg);
    return false;
  }
  line.events.push_back(keyEvent(key));
  return true;
}

bool parseType(std::string_view arg, ScriptLine& line, std::string& message) {
  if (arg.empty()) {
    message = "type: missing text";
    return false;
  }
  // characterKey moves pos past each character it accepts, so the loop needs no step of its own.
  // Blanks count as text here, trailing ones too.
  for (std::size_t pos = 0; pos < arg.size();) {
    std::string key;
    if (!characterKey(arg, pos, key, message)) {
      message = "type: " + message;
      return false;
    }
    line.events.push_back(keyEvent(key));
  }
  return true;
}

// The whole word must be a number that fits an int: "12x" stops before its end and fails, and an
// overflowing value fails through ec. A minus sign is accepted, so the caller has to check the
// range.
bool parseNumber(std::string_view word, int& value) {
  if (word.empty()) return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc{} && end == word.data() + word.size();
}

bool parseClick(std::string_view command, std::string_view arg, ScriptLine& line,
                std::string& message) {
  std::string_view words[3];
  int count = 0;
  for (std::string_view rest = trimLeft(arg); !rest.empty(); rest = trimLeft(rest)) {
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    // Only three words are stored but all are counted, so a long line cannot write past the array
    // and still fails the test for exactly two.
    if (count < 3) words[count] = rest.substr(0, end);
    ++count;
    rest.remove_prefix(end);
  }
  int column = 0, row = 0;
  if (count != 2 || !parseNumber(words[0], column) || !parseNumber(words[1], row)) {
    message = std::string(command) + ": expected a column and a row";
    return false;
  }
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) {
    message = std::string(command) + ": cell " + std::to_string(column) + " " +
              std::to_string(row) + " lies outside the console (columns 1-" +
              std::to_string(kConsoleColumns) + ", rows 1-" + std::to_string(kConsoleRows) + ")";
    return false;
  }
  InputEvent press;
  press.kind = InputEvent::Kind::MousePress;
  press.cell = {column, row};
  press.button = command == "rclick" ? 2 : 1;
  // The press goes in before the double, the order in which the program receives them: "dclick 10
  // 5" gives a press at column 10, row 5 with button 1, then a double click with the same cell and
  // button.
  line.events.push_back(press);
  if (command == "dclick") {
    InputEvent twice = press;
    twice.kind = InputEvent::Kind::MouseDouble;
    line.events.push_back(twice);
  }
  return true;
}

bool parseFile(std::string_view command, std::string_view arg, ScriptLine& line,
               std::string& message) {
  arg = trimRight(trimLeft(arg));
  if (arg.empty()) {
    message = std::string(command) + ": missing file";
    return false;
  }
  if (command == "shot") {
    // "shot FILE SCALE": a last word that is a plain decimal number is the scale.
    const std::size_t blank = arg.find_last_of(" \t");
    // Without a blank the argument is all file name, so "shot 2" writes a file named 2 at the
    // default scale.
    if (blank != std::string_view::npos) {
      const std::string_view word = arg.substr(blank + 1);
      const std::size_t dot = word.find('.');
      // Digits with at most one inner dot count as a scale; anything else stays part of the name,
      // as in "shot my frame.png" or "shot a 1.2.3". The form and the limit of 12 characters also
      // keep std::stod from throwing.
      const bool digits = !word.empty() && word.size() <= 12 &&
                          word.find_first_not_of("0123456789.") == std::string_view::npos &&
                          word.front() != '.' && word.back() != '.' &&
                          (dot == std::string_view::npos || word.find('.', dot + 1) == std::string_view::npos);
      if (digits) {
        const double scale = std::stod(std::string(word));
        if (scale < kMinFrameScale || scale > kMaxFrameScale) {
          message = "shot: scale " + quotedForMessage(word) + " is outside 0.25 to 4";
          return false;
        }
        line.scale = scale;
        // "shot a.png  1.5" leaves "a.png" with scale 1.5. The name cannot become empty, as the
        // argument was trimmed on the left before the blank was sought.
        arg = trimRight(arg.substr(0, blank));
      }
    }
  }
  line.file = std::filesystem::path(std::string(arg));
  return true;
}

// Parses one non-blank, non-comment line.
bool parseLine(std::string_view text, ScriptLine& line, std::string& message) {
  std::size_t space = 0;
  while (space < text.size() && !isBlank(text[space])) ++space;
  std::string_view command = text.substr(0, space);
  // The argument is everything after the one blank behind the command (type keeps the rest).
  std::string_view arg = space < text.size() ? text.substr(space + 1) : std::string_view{};
  if (command == "key") {
    line.kind = ScriptLine::Kind::Input;
    return parseKey(arg, line, message);
  }
  if (command == "type") {
    line.kind = ScriptLine::Kind::Input;
    return parseType(arg, line, message);
  }
  if (command == "click" || command == "rclick" || command == "dclick") {
    line.kind = ScriptLine::Kind::Input;
    return parseClick(command, arg, line, message);
  }
  if (command == "dump" || command == "shot") {
    line.kind = command == "dump" ? ScriptLine::Kind::Dump : ScriptLine::Kind::Shot;
    return parseFile(command, arg, line, message);
  }
  message = "unknown command " + quotedForMessage(command);
  return false;
}

}  // namespace

std::string quotedForMessage(std::string_view text) {
  std::string out = "\"";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 128 up are not taken for control characters where char is
    // signed.
    const auto byte = static_cast<unsigned char>(text[i]);
    // A UTF-8 continuation byte belongs to the character before it.
    if ((byte & 0xC0) != 0x80 && characters++ == kQuotedCharacters) {
      out += "\"...";
      return out;
    }
    if (byte < 32) {
      static constexpr char kHex[] = "0123456789abcdef";
      // Always two hex digits: a tab becomes \x09.
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      if (byte == '"' || byte == '\\') out += '\\';
      out += static_cast<char>(byte);
    }
  }
  out += '"';
  return out;
}

std::optional<Script> parseScript(std::string_view text, std::string_view name,
                                  std::string& error) {
  Script script;
  script.name = std::string(name);
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // The rest is cut off before the line is looked at, so skipping it with continue still moves
    // on. A last line without a line feed leaves nothing.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Skipped lines are counted too, so the numbers match the script as an editor shows it.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Only the left side is trimmed for parsing, because trailing blanks matter to type and to the
    // space key.
    std::string_view body = trimLeft(raw);
    // The emptiness test must come first, since front() needs at least one character.
    if (trimRight(body).empty() || body.front() == '#') continue;
    ScriptLine line;
    line.lineNumber = number;
    std::string message;
    if (!parseLine(body, line, message)) {
      error = std::string(name) + ":" + std::to_string(number) + ": " + message;
      return std::nullopt;
    }
    script.lines.push_back(std::move(line));
  }
  return script;
}

}  // namespace ventrask
