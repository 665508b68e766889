// The scripted platform. Its position in the script is the next line not yet started plus,
// for an input line with several events (type, dclick), the next of its events; each ask
// hands out one event. The time from handing out a line's first event to the program's next
// ask after its last event is that line's timing; with composed frames, the time up to the
// frame composed at that ask is its composed timing.
#include "platform/replay/script_platform.h"

#include <fstream>
#include <ostream>

#include "display/program_end.h"
#include "platform/replay/dump_writer.h"
#include "display/png_writer.h"

namespace ventrask {

ScriptPlatform::ScriptPlatform(const Script& script, Display& display, std::ostream& err,
                               bool composeFrames)
    : script_(script), display_(display), err_(err), composeFrames_(composeFrames) {}

ScriptPlatform::~ScriptPlatform() = default;

InputEvent ScriptPlatform::waitEvent() {
  return next();
}

// Every poll is the program asking for input, so it gets the script's next event just as a
// wait does; the script never leaves the program waiting.
std::optional<InputEvent> ScriptPlatform::pollEvent() {
  return next();
}

InputEvent ScriptPlatform::next() {
  // A line with several events (type, dclick) is timed as a whole: its clock stops only when
  // the program asks for input after its last event.
  if (current_ && event_ < current_->events.size()) return current_->events[event_++];
  stopClock(composeFrames_);
  for (;;) {
    if (current_ && event_ < current_->events.size()) return current_->events[event_++];
    current_ = nullptr;
    while (line_ < script_.lines.size() && script_.lines[line_].kind != ScriptLine::Kind::Input)
      runOutput(script_.lines[line_++]);
    if (line_ == script_.lines.size()) {
      ended_ = true;
      throw ProgramEnd{};
    }
    const ScriptLine& line = script_.lines[line_++];
    if (droppedClick(line)) {
      // Consumed at this very ask: it took the program no time.
      startTiming(line.lineNumber);
      continue;
    }
    current_ = &line;
    event_ = 0;
    if (current_->events.empty()) continue;
    startTiming(line.lineNumber);
    clockStart_ = std::chrono::steady_clock::now();
  }
}

void ScriptPlatform::startTiming(int lineNumber) {
  timings_.emplace_back(lineNumber, 0.0);
  composed_.push_back(0.0);
}

// The running line's time ends at this ask; with composeFrame the frame is composed first, as
// the window does at every ask, and the time up to then is the line's composed time.
void ScriptPlatform::stopClock(bool composeFrame) {
  using Ms = std::chrono::duration<double, std::milli>;
  if (clockStart_)
    timings_.back().second = Ms(std::chrono::steady_clock::now() - *clockStart_).count();
  if (composeFrame) renderer().compose(display_);
  if (!clockStart_) return;
  if (composeFrame) composed_.back() = Ms(std::chrono::steady_clock::now() - *clockStart_).count();
  clockStart_.reset();
}

Renderer& ScriptPlatform::renderer() {
  if (!renderer_) renderer_ = std::make_unique<Renderer>(display_.fonts());
  return *renderer_;
}

bool ScriptPlatform::droppedClick(const ScriptLine& line) const {
  if (line.events.empty() || line.events.front().kind == InputEvent::Kind::Key) return false;
  CellPoint cell = line.events.front().cell;
  return display_.coversPixel(cellCentreX(cell.column), cellCentreY(cell.row));
}

void ScriptPlatform::finish() {
  stopClock(false);
  if (ended_) return;
  ended_ = true;
  current_ = nullptr;
  for (; line_ < script_.lines.size(); ++line_)
    if (script_.lines[line_].kind != ScriptLine::Kind::Input) runOutput(script_.lines[line_]);
}

void ScriptPlatform::runOutput(const ScriptLine& line) {
  bool written = false;
  if (line.kind == ScriptLine::Kind::Dump) {
    if (input_) {
      std::ofstream out(line.file, std::ios::binary | std::ios::trunc);
      std::string text = dumpState(display_, *input_);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.close();
      written = static_cast<bool>(out);
    }
  } else {
    written = writePng(renderer().compose(display_, line.scale), line.file);
  }
  if (!written) {
    err_ << script_.name << ':' << line.lineNumber << ": cannot write "
         << quotedForMessage(line.file.string()) << '\n';
    outputsWritten_ = false;
  }
}

}  // namespace ventrask
