// The script as a Platform: each time the program asks for input (waitEvent or pollEvent) it
// first runs the dump and shot lines that precede the next input line, then hands out that
// line's next event. A click whose cell centre lies on an open panel is consumed without an
// event, as the window drops it. When no input line is left the program ends (ProgramEnd);
// when the program ends first, finish() runs the dump and shot lines still ahead.
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/input.h"
#include "display/platform.h"
#include "display/renderer.h"
#include "platform/replay/replay.h"

namespace ventrask {

class ScriptPlatform : public Platform {
 public:
  // err receives a line for every dump or shot that cannot be written.
  ScriptPlatform(const Script& script, Display& display, std::ostream& err);
  ~ScriptPlatform() override;

  // The input whose mouse state and last click the dumps show; set before the program runs.
  void attach(const Input& input) { input_ = &input; }

  InputEvent waitEvent() override;
  std::optional<InputEvent> pollEvent() override;

  // The program has ended: closes the running timing and runs the remaining dump and shot
  // lines on the final state; input lines still ahead are ignored.
  void finish();

  // False when a dump or shot could not be written.
  bool outputsWritten() const { return outputsWritten_; }
  // (line number, milliseconds) for every input line handed out, in script order: from its
  // first event until the program next asked for input after its last.
  const std::vector<std::pair<int, double>>& timings() const { return timings_; }

 private:
  InputEvent next();
  void stopClock();
  void runOutput(const ScriptLine& line);
  bool droppedClick(const ScriptLine& line) const;

  const Script& script_;
  Display& display_;
  std::ostream& err_;
  const Input* input_ = nullptr;
  std::unique_ptr<Renderer> renderer_;   // made at the first shot
  std::size_t line_ = 0;                 // the next line not yet started
  const ScriptLine* current_ = nullptr;  // the input line being handed out
  std::size_t event_ = 0;                // its next event
  bool ended_ = false;
  bool outputsWritten_ = true;
  std::optional<std::chrono::steady_clock::time_point> clockStart_;
  std::vector<std::pair<int, double>> timings_;
};

}  // namespace ventrask
