// Fuzzes the replay script parser: a script either parses into lines whose events the program
// can take (keys of one byte or a 0 and a scan code, clicks on console cells), or is refused
// with "NAME:LINE: message".
#include <cstdlib>
#include <string>
#include <string_view>

#include "display/geometry.h"
#include "platform/replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ventrask;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = parseScript(text, "fuzz", error);
  if (!script) {
    if (error.rfind("fuzz:", 0) != 0) std::abort();
    return 0;
  }
  int previous = 0;
  for (const ScriptLine& line : script->lines) {
    if (line.lineNumber <= previous) std::abort();
    previous = line.lineNumber;
    if (line.kind != ScriptLine::Kind::Input) {
      if (line.file.empty()) std::abort();
      continue;
    }
    if (line.events.empty()) std::abort();
    for (const InputEvent& e : line.events) {
      if (e.kind == InputEvent::Kind::Key) {
        const bool oneByte = e.key.size() == 1;
        const bool scanKey = e.key.size() == 2 && e.key[0] == '\0';
        if (!oneByte && !scanKey) std::abort();
      } else if (e.cell.column < 1 || e.cell.column > kConsoleColumns || e.cell.row < 1 ||
                 e.cell.row > kConsoleRows || (e.button != 1 && e.button != 2)) {
        std::abort();
      }
    }
  }
  return 0;
}
