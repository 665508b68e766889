// Fuzzes the replay script parser: a script either parses into lines whose events the program
// can take (keys of one character in UTF-8 or a 0 and a scan code, clicks on console cells), or
// is refused with "NAME:LINE: message".
#include <cstdlib>
#include <string>
#include <string_view>

#include "display/geometry.h"
#include "display/utf8.h"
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
        std::size_t pos = 0;
        const bool oneCharacter =
            e.key.size() == 1 || (decodeUtf8(e.key, pos) && pos == e.key.size());
        const bool scanKey = e.key.size() == 2 && e.key[0] == '\0';
        if (!oneCharacter && !scanKey) std::abort();
      } else if (e.cell.column < 1 || e.cell.column > kConsoleColumns || e.cell.row < 1 ||
                 e.cell.row > kConsoleRows || (e.button != 1 && e.button != 2)) {
        std::abort();
      }
    }
  }
  return 0;
}
