// ventrask_random_walk: a seeded random walk of keys and clicks through the real program,
// in-process (App, runProgram, Fonts, Display, Input over the walk's platform), restarting the
// program whenever it ends ("/" at a wait for a key, "Terminate program"), until the walk has
// handed out its events. At every ask it checks that no HitList element outside 1..count was
// read, that no more panels are open than the screens own at once, and that the menu waits
// with only its own two panels; a watchdog fails the walk when an event is not answered by
// the next ask in time (--watchdog-ms of the program's CPU time, or far longer on the clock
// when it blocks: see watchdog.h); built with ASan and UBSan any report aborts it. Over bad data it can
// also bound the peak resident memory by a multiple of the data's size.
//
//   ventrask_random_walk (--data DIR | --sample DIR --bad CASE) [--seed N] [--events N]
//       [--watchdog-ms MS] [--max-panels N] [--compose-every N] [--repro FILE]
//       [--require-screens] [--memory-factor F --memory-base-mb MB] [--prelude SCRIPT]
//       [--inject FAULT]
// --prelude hands out a replay script's input lines (the tour of every screen) before the
// random ones, so even a short walk over bad data reaches every screen's slowest pages.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bad_data.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/input.h"
#include "display/program_end.h"
#include "program/program.h"
#include "platform/replay/replay.h"
#include "walk_events.h"
#include "walk_log.h"
#include "walk_platform.h"
#include "watchdog.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VENTRASK_WALK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VENTRASK_WALK_SANITIZED 1
#endif
#ifdef VENTRASK_WALK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace ventrask::walk {
namespace {

struct Options {
  std::filesystem::path data, sample;
  std::string badCase;
  std::uint64_t seed = 1;
  WalkLimits limits;
  long watchdogMs = 5000;
  std::filesystem::path repro = "random-walk-failure.txt";
  bool requireScreens = false;
  double memoryFactor = 0;  // 0: no memory bound
  double memoryBaseMb = 0;
  std::string inject;             // a fault the walk must catch: out-of-range, panels, hang, block
  std::filesystem::path prelude;  // a replay script whose input lines come first
};

// The panels by which a walk is known to have reached every screen (x, y, width, height;
// a height of 0 matches any: the Source panel's grows with the record's sources).
struct ScreenPanel {
  const char* screen;
  int x, y, w, h;
};
constexpr ScreenPanel kScreenPanels[] = {
    {"main menu", 430, 137, 510, 480},         {"about pages", 20, 50, 1160, 570},
    {"about references", 30, 80, 990, 315},    {"acknowledgements", 100, 120, 1150, 110},
    {"reference list", 10, 10, 990, 700},      {"accession lookup", 100, 110, 1020, 85},
    {"record view", 100, 195, 1020, 180},      {"source or scores", 110, 400, 990, 0},
    {"alphabetic list", 10, 20, 1300, 45},     {"line card", 150, 200, 1000, 300},
    {"allele catalogue", 300, 100, 970, 610},  {"country lines", 10, 100, 1160, 600},
    {"allele selection", 300, 100, 770, 650},  {"allele results", 10, 100, 1160, 650},
    {"termination notice", 250, 250, 770, 60},
};

WalkLog* gLog = nullptr;

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--data")
      o.data = value();
    else if (arg == "--sample")
      o.sample = value();
    else if (arg == "--bad")
      o.badCase = value();
    else if (arg == "--seed")
      o.seed = std::stoull(value());
    else if (arg == "--events")
      o.limits.events = std::stol(value());
    else if (arg == "--watchdog-ms")
      o.watchdogMs = std::stol(value());
    else if (arg == "--max-panels")
      o.limits.maxPanels = std::stoul(value());
    else if (arg == "--compose-every")
      o.limits.composeEvery = std::stoi(value());
    else if (arg == "--repro")
      o.repro = value();
    else if (arg == "--require-screens")
      o.requireScreens = true;
    else if (arg == "--memory-factor")
      o.memoryFactor = std::stod(value());
    else if (arg == "--memory-base-mb")
      o.memoryBaseMb = std::stod(value());
    else if (arg == "--inject")
      o.inject = value();
    else if (arg == "--prelude")
      o.prelude = value();
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  if (o.data.empty() == o.badCase.empty() || (!o.badCase.empty() && o.sample.empty())) {
    std::fprintf(stderr, "give --data DIR, or --sample DIR and --bad CASE\n");
    return false;
  }
  return true;
}

// Names to type prefixes of: the first field of each line of kincs.csv, loosely.
std::vector<std::string> namesIn(const std::filesystem::path& kincs) {
  std::vector<std::string> names;
  // A FIFO in the file's place would block this open; the program reads it as no names.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(kincs, ec)) return names;
  std::ifstream in(kincs, std::ios::binary);
  std::string line;
  while (names.size() < 5000 && std::getline(in, line, '\n')) {
    std::size_t start = line.find_first_not_of(" \"");
    if (start == std::string::npos) continue;
    std::string name = line.substr(start, std::min<std::size_t>(8, line.find(',') - start));
    if (!name.empty() && name.find('\r') == std::string::npos) names.push_back(name);
  }
  return names;
}

// The input lines of a replay script, each with its text for the reproduction script.
bool preludeSteps(const std::filesystem::path& file, std::vector<WalkStep>& steps) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto script = parseScript(text, file.string(), error);
  if (!in.good() && text.empty()) error = "cannot read " + file.string();
  if (!script || !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  for (const ScriptLine& l : script->lines)
    if (l.kind == ScriptLine::Kind::Input) steps.push_back({lines[l.lineNumber - 1], l.events});
  return true;
}

std::uintmax_t dataBytes(const std::filesystem::path& dir) {
  std::uintmax_t total = 0;
  for (const char* name : {"kincs.csv", "glu.txt"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir / name, ec);
    if (!ec) total += size;
  }
  return total;
}

// A fault for the walk to find, done by the platform's owner at the 200th event.
class InjectingPlatform : public WalkPlatform {
 public:
  InjectingPlatform(const std::string& fault, Display& display, EventGenerator& generator,
                    WalkLog& log, Watchdog& watchdog, const WalkLimits& limits, long& handed,
                    long watchdogMs)
      : WalkPlatform(display, generator, log, watchdog, limits, handed),
        fault_(fault),
        screen_(display),
        events_(handed),
        watchdogMs_(watchdogMs) {}
  void attachApp(App& app) {
    app_ = &app;
    attach(app);
  }
  InputEvent waitEvent() override {
    injectOnce();
    return WalkPlatform::waitEvent();
  }
  std::optional<InputEvent> pollEvent() override {
    injectOnce();
    return WalkPlatform::pollEvent();
  }

 private:
  void injectOnce() {
    if (done_ || events_ < 200) return;
    if (fault_ == "out-of-range") {
      app_->hits.at(app_->hits.count() + 1);
      done_ = true;
    } else if (fault_ == "panels") {
      for (int i = 0; i < 4; ++i) screen_.openPanel("", 1500, 700, 10, 10);
      done_ = true;
    } else if (fault_ == "hang") {
      // A runaway loop inside the program's handling of the event just handed out; bounded,
      // so that a watchdog that misses it leaves the walk to end without its message.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchdogMs_ * 40);
      volatile std::uint64_t spin = 0;
      while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    } else if (fault_ == "block") {
      // The program blocked without using CPU time (waiting on something that never comes).
      std::this_thread::sleep_for(std::chrono::milliseconds(watchdogMs_ * 100));
    }
  }
  std::string fault_;
  Display& screen_;
  const long& events_;
  long watchdogMs_;
  App* app_ = nullptr;
  bool done_ = false;
};

int walk(const Options& o) {
  std::unique_ptr<ScratchFolder> scratch;
  std::filesystem::path dir = o.data;
  if (!o.badCase.empty()) {
    scratch = std::make_unique<ScratchFolder>();
    dir = scratch->path();
    if (!writeBadData(o.badCase, o.sample, dir, o.seed)) {
      std::fprintf(stderr, "cannot make the bad data %s from %s\n", o.badCase.c_str(),
                   o.sample.c_str());
      return 2;
    }
  }
  std::string error;
  std::unique_ptr<Fonts> fonts = Fonts::create(error);
  if (!fonts) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  WalkLog log(o.seed, o.repro, dir);
  gLog = &log;
#ifdef VENTRASK_WALK_SANITIZED
  __sanitizer_set_death_callback([] {
    if (gLog) gLog->writeReproduction();
  });
#endif
  Watchdog watchdog(log, std::chrono::milliseconds(o.watchdogMs));
  EventGenerator generator(o.seed, namesIn(dir / "kincs.csv"));
  if (!o.prelude.empty()) {
    std::vector<WalkStep> steps;
    if (!preludeSteps(o.prelude, steps)) return 2;
    generator.prepend(std::move(steps));
  }
  long handed = 0;
  int runs = 0;
  std::map<PanelShape, long> seen;
  const auto started = std::chrono::steady_clock::now();
  while (handed < o.limits.events) {
    ++runs;
    log.startRun();
    Display display(*fonts);
    InjectingPlatform platform(o.inject, display, generator, log, watchdog, o.limits, handed,
                               o.watchdogMs);
    Input input(platform);
    auto app = std::make_unique<App>(display, input, dir);
    platform.attachApp(*app);
    try {
      runProgram(*app);
    } catch (const ProgramEnd&) {
    } catch (const std::exception& e) {
      log.fail(std::string("the program failed: ") + e.what());
    } catch (...) {
      log.fail("the program threw something other than ProgramEnd");
    }
    watchdog.asked();
    for (const auto& [shape, asks] : platform.panelsSeen()) seen[shape] += asks;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("random walk on %s%s: seed %llu, %ld events, %d program runs, %.1f s\n",
              o.badCase.empty() ? dir.c_str() : "bad data ", o.badCase.c_str(),
              static_cast<unsigned long long>(o.seed), handed, runs, seconds);

  for (const ScreenPanel& s : kScreenPanels) {
    long asks = 0;
    for (const auto& [shape, n] : seen) {
      const auto [x, y, w, h] = shape;
      if (x == s.x && y == s.y && w == s.w && (s.h == 0 || h == s.h)) asks += n;
    }
    std::printf("  %-20s %8ld asks\n", s.screen, asks);
    if (o.requireScreens && asks == 0)
      log.fail(std::string("the walk never reached the ") + s.screen);
  }

  if (o.memoryFactor > 0 || o.memoryBaseMb > 0) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;
    const double dataMb = static_cast<double>(dataBytes(dir)) / (1024.0 * 1024.0);
    const double boundMb = o.memoryBaseMb + o.memoryFactor * dataMb;
    std::printf("  peak resident memory %.1f MB for %.1f MB of data (bound %.1f MB)\n", peakMb,
                dataMb, boundMb);
#ifdef VENTRASK_WALK_SANITIZED
    std::printf("  (a sanitizer build: the bound is not applied)\n");
#else
    if (peakMb > boundMb) log.fail("the peak resident memory exceeds its bound");
#endif
  }
  return 0;
}

}  // namespace
}  // namespace ventrask::walk

int main(int argc, char** argv) {
  ventrask::walk::Options options;
  if (!ventrask::walk::parse(argc, argv, options)) return 2;
  return ventrask::walk::walk(options);
}
