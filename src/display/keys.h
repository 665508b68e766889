// The program's keys by name, the one table every front end reads (the window's SDL keys,
// the replay's script, the server's wire): the named keys without a character have a PC scan
// code and their key text is a 0 byte and that code; the named keys with a character (Enter,
// Esc, Backspace, Tab, Space) are that one byte. Any other key is a typed character: its key
// text is that character in UTF-8 (characterKeyText), so every letter of the names'
// Windows-1252 can be typed; the screens turn it into Windows-1252 for names and matching and
// into code page 437 only where the console shows it. UTF-8 never holds the bytes 0 and 255
// with which scan keys and mouse events begin.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

// X(name, PC scan code, the key's SDL keycode suffix, its keypad twin's suffix or NONE): the
// last two columns are only tokens here, so the core stays free of SDL; the window pastes
// them onto SDLK_.
// clang-format off
#define VENTRASK_SCAN_KEYS(X)           \
  X(F1,       59,  F1,       NONE)      \
  X(F2,       60,  F2,       NONE)      \
  X(F3,       61,  F3,       NONE)      \
  X(F4,       62,  F4,       NONE)      \
  X(F5,       63,  F5,       NONE)      \
  X(F6,       64,  F6,       NONE)      \
  X(F7,       65,  F7,       NONE)      \
  X(F8,       66,  F8,       NONE)      \
  X(F9,       67,  F9,       NONE)      \
  X(F10,      68,  F10,      NONE)      \
  X(F11,      133, F11,      NONE)      \
  X(F12,      134, F12,      NONE)      \
  X(Up,       72,  UP,       KP_8)      \
  X(Down,     80,  DOWN,     KP_2)      \
  X(Left,     75,  LEFT,     KP_4)      \
  X(Right,    77,  RIGHT,    KP_6)      \
  X(Home,     71,  HOME,     KP_7)      \
  X(End,      79,  END,      KP_1)      \
  X(PageUp,   73,  PAGEUP,   KP_9)      \
  X(PageDown, 81,  PAGEDOWN, KP_3)      \
  X(Insert,   82,  INSERT,   KP_0)      \
  X(Delete,   83,  DELETE,   KP_PERIOD)

// X(name, the key's byte, its SDL keycode suffix or NONE). Space has none: the window gets
// it as text input.
#define VENTRASK_CHARACTER_KEYS(X)      \
  X(Enter,     13,  RETURN)             \
  X(Esc,       27,  ESCAPE)             \
  X(Backspace, 8,   BACKSPACE)          \
  X(Tab,       9,   TAB)                \
  X(Space,     32,  NONE)
// clang-format on

enum class ScanKey : unsigned char {
#define VENTRASK_ENUM(name, code, sdl, keypad) name = code,
  VENTRASK_SCAN_KEYS(VENTRASK_ENUM)
#undef VENTRASK_ENUM
};

inline std::string scanKeyText(ScanKey k) { return std::string{'\0', char(k)}; }

// Key text for a name: the scan keys and the named character keys above.
std::optional<std::string> keyTextForName(std::string_view name);

// The key text of the one character at pos (UTF-8), advancing pos past it: its byte below
// 128 (control characters are keys such as Tab, not the console's glyphs for them), else the
// character itself when Windows-1252 or code page 437 holds it. None when the bytes at pos
// are not UTF-8 (pos unchanged) or neither code page holds the character (pos past it).
std::optional<std::string> characterKeyText(std::string_view utf8, std::size_t& pos);

// The key a name or a single character stands for (the replay's `key` line, the wire's key
// message); none when it is neither.
std::optional<std::string> keyText(std::string_view nameOrCharacter);

}  // namespace ventrask
