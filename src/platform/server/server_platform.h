// A session's Platform. Before the program blocks for input it composes the frame with the
// one Renderer, sends the rectangles the renderer changed since the frame last sent (the
// first time, the whole frame) and then `ready` with the count of inputs taken so far.
// Clicks map to cells as in the window: the 22-pixel band and open panels take none (such a click is
// taken and counted, but is no event). A viewport message sets the scale the frame is
// composed at (it is no input and not counted); the page hears the new size in a scale
// message before the first rectangle at it, and `ready` again after; `ready` says what the
// program waits for. A Resend (a new socket) makes the next update the whole frame, with
// the scale told again. A closed or idle session ends the program by ProgramEnd.
// A page of version 3 (its viewport says "wire":3) gets instead one update per change of the
// display from the DisplayUpdateEncoder and composes the frame itself: the session then holds
// no frame (the renderer and the sent frame are let go). A page that says so late (its first
// frame already went out in rectangles) gets a fresh whole update.
// A version-2 session's scale is paid for from the server's memory budget (memory_budget.h):
// a scale that does not fit is composed at the highest that does, and said once in the log.
// Every message (rectangle, update, ready) is written once, into a buffer taken from the
// channel, and moved into its queue: the socket writes that buffer and gives it back.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/display_update.h"
#include "display/image.h"
#include "display/platform.h"
#include "display/renderer.h"
#include "platform/server/frame_diff.h"
#include "platform/server/memory_budget.h"
#include "platform/server/rectangle_encoder.h"
#include "platform/server/session_channel.h"
#include "platform/server/update_deflater.h"

namespace ventrask {

class ServerPlatform : public Platform {
 public:
  // memory, when given, pays for the scale; clamped hears a scale asked for and the lower one
  // composed instead.
  ServerPlatform(Display& display, SessionChannel& channel, MemoryShare* memory = nullptr,
                 std::function<void(double asked, double composed)> clamped = {});

  InputEvent waitEvent() override;
  std::optional<InputEvent> pollEvent() override;
  void progress() override;
  void expect(InputWait wait) override;

  // Inputs taken from the page so far.
  long consumed() const { return consumed_; }

 private:
  // Sends what changed since the last update; false when the session is over.
  bool present();
  // Sends the frame and `ready` unless that state was already announced.
  void announce();
  void take(const PageInput& input);
  // The next event already at hand: one left from an earlier message, else from a message
  // waiting in the channel; none when nothing is queued.
  std::optional<InputEvent> queuedEvent();

  Display& display_;
  SessionChannel& channel_;
  bool presentFrame();
  bool presentUpdate();

  // Version 1 and 2 pages: made at the first frame.
  std::unique_ptr<Renderer> renderer_;
  SentFrame sent_;  // the frame as the page has it
  RectangleEncoder rectangles_;
  // Version 3 pages.
  int wireVersion_ = 2;
  DisplayUpdateEncoder encoder_;
  UpdateDeflater deflater_;
  std::deque<InputEvent> pending_;
  long consumed_ = 0;
  long announced_ = -1;
  wire::Waiting waiting_ = wire::Waiting::None;
  wire::Waiting announcedWaiting_ = wire::Waiting::None;
  std::chrono::steady_clock::time_point lastPresent_{};
  // A scale change takes effect at most every kScaleInterval; those between are coalesced,
  // the last one waiting here for its turn.
  void applyDueScale();
  // The scale to compose a version-2 frame at when the page asks for wanted.
  double affordableScale(double wanted);
  MemoryShare* memory_;
  std::function<void(double, double)> clamped_;
  double lastClamp_ = 0;  // the scale last asked for and clamped (logged once)
  std::optional<double> pendingScale_;
  std::chrono::steady_clock::time_point lastScaleChange_{};
  double scale_ = 1.0;      // the scale frames are composed at
  double sentScale_ = 1.0;  // the scale the page was last told (1 until told otherwise)
};

}  // namespace ventrask
