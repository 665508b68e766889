#include "platform/server/server_platform.h"

#include <thread>
#include <type_traits>

#include "display/program_end.h"
#include "platform/server/frame_diff.h"

namespace ventrask {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(30);
constexpr auto kPollWait = std::chrono::milliseconds(10);
// takeInput's wait when the program blocks: the idle deadline ends it earlier.
constexpr auto kForever = std::chrono::hours(24 * 365);
// At most four scale changes a second are composed (each composes a whole frame); a page
// that sends viewports faster gets the last one.
constexpr auto kScaleInterval = std::chrono::milliseconds(250);

}  // namespace

ServerPlatform::ServerPlatform(Display& display, SessionChannel& channel, MemoryShare* memory,
                               std::function<void(double, double)> clamped)
    : display_(display),
      channel_(channel),
      encoder_(display.fonts()),
      memory_(memory),
      clamped_(std::move(clamped)) {}

double ServerPlatform::affordableScale(double wanted) {
  if (!memory_) return wanted;
  const double s = memory_->composeScale(wanted);
  if (s < wanted && wanted != lastClamp_) {
    lastClamp_ = wanted;
    if (clamped_) clamped_(wanted, s);
  }
  return s;
}

bool ServerPlatform::present() {
  const bool sent = wireVersion_ == 3 ? presentUpdate() : presentFrame();
  channel_.endUpdate();
  if (sent) lastPresent_ = std::chrono::steady_clock::now();
  return sent;
}

bool ServerPlatform::presentUpdate() {
  const std::string update = encoder_.encode(display_, scale_);
  if (update.empty()) return true;
  std::string message = channel_.buffer();
  deflater_.encode(update, message);
  return channel_.send(std::move(message), true);
}

bool ServerPlatform::presentFrame() {
  if (!renderer_) {
    renderer_ = std::make_unique<Renderer>(display_.fonts());
    renderer_->findCloseDamage(true);
  }
  const Image& frame = renderer_->compose(display_, scale_);
  if (scale_ != sentScale_) {
    if (!channel_.send(wire::scaleMessage(scale_, frame.width(), frame.height()), false))
      return false;
    sentScale_ = scale_;
    announced_ = -1;  // the page is told again when the frame at the new size is whole
  }
  // What the renderer changed is what the page lacks; each rectangle is written into a
  // buffer of the channel's, which goes to the socket as it is.
  std::vector<Rect> rects = sent_.changesTo(frame, renderer_->damage());
  for (const Rect& r : rects) {
    std::string message = channel_.buffer();
    if (!rectangles_.encode(frame, r, message)) {
      // Not encoded (out of memory): the page keeps its old pixels there, so the region
      // goes again with the next update.
      sent_.forget(r);
      channel_.recycle(std::move(message));
      continue;
    }
    if (!channel_.send(std::move(message), true)) return false;
  }
  rectangles_.trim();
  return true;
}

void ServerPlatform::announce() {
  if (!present()) throw ProgramEnd{};
  if (announced_ == consumed_ && announcedWaiting_ == waiting_) return;
  std::string ready = channel_.buffer();
  wire::readyMessage(consumed_, waiting_, ready);
  if (!channel_.send(std::move(ready), false)) throw ProgramEnd{};
  announced_ = consumed_;
  announcedWaiting_ = waiting_;
}

void ServerPlatform::expect(InputWait wait) {
  waiting_ = wait == InputWait::Key     ? wire::Waiting::Key
             : wait == InputWait::Click ? wire::Waiting::Click
                                        : wire::Waiting::KeyOrClick;
}

void ServerPlatform::take(const PageInput& input) {
  if (const auto* viewport = std::get_if<wire::Viewport>(&input)) {
    if (viewport->wire == 3 && wireVersion_ != 3) {
      wireVersion_ = 3;
      if (memory_) memory_->composeNothing();
      renderer_.reset();
      sent_ = SentFrame{};
      encoder_.reset();
      announced_ = -1;  // the whole update, then ready again
    }
    const double s = wire::viewportScale(*viewport);
    if (wireVersion_ == 3) {
      // The page composes: a new scale costs the server nothing, so it takes effect at once;
      // the page gets the update that starts it afresh, then ready again.
      if (s != scale_) announced_ = -1;
      scale_ = s;
      pendingScale_.reset();
      return;
    }
    // Version 2 composes a whole frame per scale: at most four changes a second.
    pendingScale_ = s;
    applyDueScale();
    return;
  }
  if (std::holds_alternative<Resend>(input)) {
    // The new page has a blank frame at scale 1, and has heard nothing yet; it says again
    // which version it is.
    sent_ = SentFrame{};
    sentScale_ = 1.0;
    announced_ = -1;
    // Composing again until the page says otherwise: the scale is paid for again.
    if (wireVersion_ == 3) scale_ = affordableScale(scale_);
    wireVersion_ = 2;
    encoder_.reset();
    return;
  }
  ++consumed_;
  if (const auto* key = std::get_if<wire::Key>(&input)) {
    InputEvent e;
    e.key = key->text;
    pending_.push_back(std::move(e));
    return;
  }
  const auto& click = std::get<wire::Click>(input);
  if (click.y < kGridTop || display_.coversPixel(click.x, click.y)) return;
  InputEvent press;
  press.kind = InputEvent::Kind::MousePress;
  press.cell = cellAt(click.x, click.y);
  press.button = click.button;
  pending_.push_back(press);
  if (click.twice) {
    press.kind = InputEvent::Kind::MouseDouble;
    pending_.push_back(press);
  }
}

void ServerPlatform::applyDueScale() {
  if (!pendingScale_) return;
  if (*pendingScale_ == scale_) {
    pendingScale_.reset();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastScaleChange_ < kScaleInterval) return;
  const double s = affordableScale(*pendingScale_);
  // The frames of a larger scale are let go, not kept for a smaller one: the memory the
  // budget takes back must be free. The next frame is whole anyway.
  if (s < scale_) {
    renderer_.reset();
    sent_ = SentFrame{};
  }
  scale_ = s;
  pendingScale_.reset();
  lastScaleChange_ = now;
}

std::optional<InputEvent> ServerPlatform::queuedEvent() {
  for (;;) {
    if (!pending_.empty()) {
      InputEvent e = std::move(pending_.front());
      pending_.pop_front();
      return e;
    }
    auto in = channel_.takeInput(std::chrono::milliseconds(0));
    if (!in) return std::nullopt;
    take(*in);
  }
}

InputEvent ServerPlatform::waitEvent() {
  for (;;) {
    if (auto e = queuedEvent()) return std::move(*e);
    applyDueScale();
    announce();
    // A scale change waiting for its turn wakes the program then.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kForever);
    if (pendingScale_)
      wait = std::chrono::duration_cast<std::chrono::milliseconds>(
          lastScaleChange_ + kScaleInterval - std::chrono::steady_clock::now()) +
             std::chrono::milliseconds(1);
    auto in = channel_.takeInput(std::max(wait, std::chrono::milliseconds(1)));
    if (!in) {
      if (channel_.over()) throw ProgramEnd{};
      continue;
    }
    take(*in);
  }
}

std::optional<InputEvent> ServerPlatform::pollEvent() {
  for (;;) {
    if (auto e = queuedEvent()) return e;
    applyDueScale();
    announce();
    // A polling program gets a short wait, so that its loop does not spin.
    auto in = channel_.takeInput(kPollWait);
    if (!in) {
      if (channel_.over()) throw ProgramEnd{};
      return std::nullopt;
    }
    take(*in);
  }
}

void ServerPlatform::progress() {
  if (channel_.over()) throw ProgramEnd{};
  auto now = std::chrono::steady_clock::now();
  // Progress frames are a courtesy: skipped while the page has not read the last ones.
  if (now - lastPresent_ < kProgressInterval || !channel_.roomToSend()) return;
  if (!present()) throw ProgramEnd{};
}

}  // namespace ventrask
