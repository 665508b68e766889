// The named keys without a character: one list gives their names (as the replay script
// spells them) and PC scan codes; their key text is a 0 byte and the scan code. Keys with a
// character (Enter 13, ESC 27, Backspace 8, Tab 9, Space 32, printable bytes) are one byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

#define VENTRASK_SCAN_KEYS(X)                                                            \
  X(F1, 59) X(F2, 60) X(F3, 61) X(F4, 62) X(F5, 63) X(F6, 64) X(F7, 65) X(F8, 66)         \
  X(F9, 67) X(F10, 68) X(F11, 133) X(F12, 134) X(Up, 72) X(Down, 80) X(Left, 75)          \
  X(Right, 77) X(Home, 71) X(End, 79) X(PageUp, 73) X(PageDown, 81) X(Insert, 82)         \
  X(Delete, 83)

enum class ScanKey : unsigned char {
#define VENTRASK_ENUM(name, code) name = code,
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
#define VENTRASK_NAME(n, code) \
  if (name == #n) return scanKeyText(ScanKey::n);
  VENTRASK_SCAN_KEYS(VENTRASK_NAME)
#undef VENTRASK_NAME
  return std::nullopt;
}

}  // namespace ventrask
