// The named keys without a character: one list gives their names (as the replay script
// spells them) and PC scan codes; their key text is a 0 byte and the scan code. Keys with a
// character (Enter 13, ESC 27, Backspace 8, Tab 9, Space 32, printable bytes) are one byte.
#pragma once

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
// clang-format on

enum class ScanKey : unsigned char {
#define VENTRASK_ENUM(name, code, sdl, keypad) name = code,
  VENTRASK_SCAN_KEYS(VENTRASK_ENUM)
#undef VENTRASK_ENUM
};

inline std::string scanKeyText(ScanKey k) { return std::string{'\0', char(k)}; }

// Key text for a name: the scan keys above, and Enter, Esc, Backspace, Tab, Space.
inline std::optional<std::string> keyTextForName(std::string_view name) {
  if (name == "Enter") return std::string(1, '\r');
  if (name == "Esc") return std::string(1, '\x1b');
  if (name == "Backspace") return std::string(1, '\b');
  if (name == "Tab") return std::string(1, '\t');
  if (name == "Space") return std::string(1, ' ');
#define VENTRASK_NAME(n, code, sdl, keypad) \
  if (name == #n) return scanKeyText(ScanKey::n);
  VENTRASK_SCAN_KEYS(VENTRASK_NAME)
#undef VENTRASK_NAME
  return std::nullopt;
}

}  // namespace ventrask
