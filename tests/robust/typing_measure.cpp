// ventrask_typing_measure --data DIR --field lookup|allele [--keys N] [--compose]
//     [--max-mb M] [--max-ratio R]
// Runs the real program in-process, opens the lookup's name field or the allele search's
// Glu-A1 field, and types N characters (default 100000) into it, one key per ask, timing
// each key from handing it out until the program asks again (with the frame composed at
// each ask, as the window presents it, when --compose is given). Prints the peak resident
// memory and the median time per key over the first and the last 2000 keys; exits 1 when
// the peak exceeds M MB or the last median exceeds R times the first.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "display/platform.h"
#include "display/program_end.h"
#include "display/renderer.h"
#include "program/program.h"

namespace ventrask {
namespace {

using Clock = std::chrono::steady_clock;

InputEvent key(char c) {
  InputEvent e;
  e.key = std::string(1, c);
  return e;
}

InputEvent click(int column, int row) {
  InputEvent e;
  e.kind = InputEvent::Kind::MousePress;
  e.cell = {column, row};
  return e;
}

class TypingPlatform : public Platform {
 public:
  TypingPlatform(Display& display, std::vector<InputEvent> lead, long keys, bool compose)
      : display_(display), lead_(std::move(lead)), keys_(keys) {
    if (compose) renderer_ = std::make_unique<Renderer>(display.fonts());
    times_.reserve(static_cast<std::size_t>(keys));
  }

  InputEvent waitEvent() override { return ask(); }
  std::optional<InputEvent> pollEvent() override { return ask(); }

  const std::vector<double>& times() const { return times_; }

 private:
  InputEvent ask() {
    if (renderer_) renderer_->compose(display_);
    const Clock::time_point now = Clock::now();
    if (typed_ > 0 && typed_ <= keys_ && timing_)
      times_.push_back(std::chrono::duration<double, std::micro>(now - handed_).count());
    timing_ = false;
    if (next_ < lead_.size()) return lead_[next_++];
    if (typed_ >= keys_) throw ProgramEnd();
    // Letters the lookup upper-cases and the allele field keeps, never an Enter.
    const char c = static_cast<char>('a' + typed_ % 26);
    ++typed_;
    timing_ = true;
    handed_ = Clock::now();
    return key(c);
  }

  Display& display_;
  std::vector<InputEvent> lead_;
  std::size_t next_ = 0;
  long keys_;
  long typed_ = 0;
  bool timing_ = false;
  Clock::time_point handed_{};
  std::unique_ptr<Renderer> renderer_;
  std::vector<double> times_;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

int usage() {
  std::fprintf(stderr,
               "usage: ventrask_typing_measure --data DIR --field lookup|allele [--keys N] "
               "[--compose] [--max-mb M] [--max-ratio R]\n");
  return 2;
}

}  // namespace
}  // namespace ventrask

int main(int argc, char** argv) {
  using namespace ventrask;
  std::string data, field;
  long keys = 100000;
  bool compose = false;
  double maxMb = 0, maxRatio = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--data") data = value();
    else if (arg == "--field") field = value();
    else if (arg == "--keys") keys = std::atol(value().c_str());
    else if (arg == "--compose") compose = true;
    else if (arg == "--max-mb") maxMb = std::atof(value().c_str());
    else if (arg == "--max-ratio") maxRatio = std::atof(value().c_str());
    else return usage();
  }
  constexpr long kWindow = 2000;
  if (data.empty() || keys < 2 * kWindow) return usage();
  // Past the start-up notice, then the menu's button for the screen.
  std::vector<InputEvent> lead = {key(' ')};
  if (field == "lookup") {
    lead.push_back(click(50, 16));
  } else if (field == "allele") {
    lead.push_back(click(50, 20));
    lead.push_back(click(136, 13));  // the Glu-A1 row
  } else {
    return usage();
  }

  std::string error;
  std::unique_ptr<Fonts> fonts = Fonts::create(error);
  if (!fonts) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  Display display(*fonts);
  TypingPlatform platform(display, lead, keys, compose);
  Input input(platform);
  App app(display, input, data);
  try {
    runProgram(app);
  } catch (const ProgramEnd&) {
  }

  const std::vector<double>& t = platform.times();
  if (static_cast<long>(t.size()) < keys) {
    std::fprintf(stderr, "the program took only %zu of %ld keys\n", t.size(), keys);
    return 1;
  }
  const double first = median({t.begin(), t.begin() + kWindow});
  const double last = median({t.end() - kWindow, t.end()});
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const double ratio = first > 0 ? last / first : 0;
  std::printf("%s field, %ld keys%s: peak memory %.1f MB; per key %.1f us over the first %ld, "
              "%.1f us over the last %ld (%.2f x)\n",
              field.c_str(), keys, compose ? ", each frame composed" : "", peakMb, first, kWindow,
              last, kWindow, ratio);
  bool ok = true;
  if (maxMb > 0 && peakMb > maxMb) {
    std::printf("FAILED: peak memory over %.0f MB\n", maxMb);
    ok = false;
  }
  if (maxRatio > 0 && ratio > maxRatio) {
    std::printf("FAILED: time per key at the end over %.1f x that at the start\n", maxRatio);
    ok = false;
  }
  return ok ? 0 : 1;
}
