// ventrask_tour_report --replay PATH [--data DIR] [--timings FILE] SCRIPT: the figures of a
// replay tour. It runs the tour twice. First in-process with every frame composed, as the
// window presents it at each ask: this gives the start-up to the first menu frame and each
// action with its frame. Then through ventrask-replay as a child with --timings, whose peak
// resident memory comes from wait4 and whose timings give the slowest action.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/program_end.h"
#include "driven_program.h"
#include "platform/replay/replay.h"

namespace ventrask::bench {
namespace {

struct LineTime {
  int line = 0;
  double ms = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string lineText(const std::vector<std::string>& lines, int number) {
  return number >= 1 && number <= static_cast<int>(lines.size()) ? lines[number - 1] : "";
}

const char* verdict(bool met) {
  return met ? "met" : "NOT met";
}

struct InProcess {
  double startupMs = -1;
  std::vector<LineTime> events;  // every event handed out, with the line it came from
  bool ok = true;
};

InProcess runInProcess(const Script& script, const std::filesystem::path& dir,
                       Clock::time_point started) {
  InProcess result;
  std::size_t line = 0, event = 0;
  bool pending = false;
  Clock::time_point handedAt{};
  DrivenRun* run = nullptr;
  auto next = [&]() -> InputEvent {
    const DrivenPlatform& platform = run->platform();
    if (pending) {
      result.events.back().ms = std::max(0.0, millisecondsBetween(handedAt, platform.askReady()));
      pending = false;
    }
    if (result.startupMs < 0 && menuIsShown(platform.display()))
      result.startupMs = millisecondsBetween(started, platform.askReady());
    for (;;) {
      if (line == script.lines.size()) throw ProgramEnd{};
      const ScriptLine& l = script.lines[line];
      if (l.kind == ScriptLine::Kind::Input && event < l.events.size()) {
        result.events.push_back({l.lineNumber, 0});
        pending = true;
        handedAt = Clock::now();
        return l.events[event++];
      }
      ++line;
      event = 0;
    }
  };
  DrivenRun driven(dir, next, /*composeFrames=*/true);
  run = &driven;
  result.ok = driven.run();
  return result;
}

struct Child {
  bool ok = false;
  long maxRssKb = 0;
  std::vector<LineTime> timings;
};

Child runReplayChild(const std::string& replay, const std::filesystem::path& dir,
                     const std::filesystem::path& timings, const std::string& script) {
  Child child;
  const std::string dirText = dir.string(), timingsText = timings.string();
  const pid_t pid = fork();
  if (pid < 0) return child;
  if (pid == 0) {
    const char* argv[] = {replay.c_str(),      "--dir",        dirText.c_str(), "--timings",
                          timingsText.c_str(), script.c_str(), nullptr};
    execv(replay.c_str(), const_cast<char* const*>(argv));
    std::perror(replay.c_str());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return child;
  child.maxRssKb = usage.ru_maxrss;
  child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(timings);
  LineTime t;
  while (in >> t.line >> t.ms) child.timings.push_back(t);
  return child;
}

void printSlowest(const char* what, std::vector<LineTime> times,
                  const std::vector<std::string>& lines) {
  std::vector<double> all;
  for (const auto& t : times) all.push_back(t.ms);
  std::sort(times.begin(), times.end(), [](auto& a, auto& b) { return a.ms > b.ms; });
  const double worst = times.empty() ? 0 : times.front().ms;
  std::printf("%s: %zu actions, median %.3f ms, slowest %.3f ms (target: under 16 ms): %s\n", what,
              times.size(), median(all), worst, verdict(worst < 16));
  for (std::size_t i = 0; i < times.size() && i < 5; ++i)
    std::printf("  %8.3f ms  line %4d: %s\n", times[i].ms, times[i].line,
                lineText(lines, times[i].line).c_str());
}

int usage() {
  std::fprintf(stderr,
               "usage: ventrask_tour_report --replay PATH [--data DIR] [--timings FILE] "
               "SCRIPT\n");
  return 2;
}

}  // namespace
}  // namespace ventrask::bench

int main(int argc, char** argv) {
  using namespace ventrask;
  using namespace ventrask::bench;
  const Clock::time_point started = Clock::now();
  std::string replay, scriptFile;
  std::filesystem::path dir = ".", timings = "tour-timings.txt";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--replay" || arg == "--data" || arg == "--timings") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--replay") replay = value;
      if (arg == "--data") dir = value;
      if (arg == "--timings") timings = value;
    } else if (!arg.empty() && arg[0] != '-' && scriptFile.empty()) {
      scriptFile = arg;
    } else {
      return usage();
    }
  }
  if (replay.empty() || scriptFile.empty()) return usage();

  std::ifstream in(scriptFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto script = parseScript(text, scriptFile, error);
  if (!script) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }

  const InProcess composed = runInProcess(*script, dir, started);
  const Child child = runReplayChild(replay, dir, timings, scriptFile);

  std::printf("Tour %s on %s\n", scriptFile.c_str(), dir.c_str());
  if (composed.startupMs >= 0)
    std::printf("start-up to the first menu frame: %.1f ms (target: under 200 ms): %s\n",
                composed.startupMs, verdict(composed.startupMs < 200));
  else
    std::printf("start-up to the first menu frame: the tour never reached the menu\n");
  if (!child.ok) {
    std::printf("ventrask-replay did not run the tour cleanly\n");
    return 1;
  }
  const double rssMb = child.maxRssKb / 1024.0;
  std::printf("peak resident memory of the replay tour: %.1f MB (target: under 64 MB): %s\n", rssMb,
              verdict(rssMb < 64));
  printSlowest("replay --timings", child.timings, lines);
  printSlowest("in-process, frame composed", composed.events, lines);
  return composed.ok ? 0 : 1;
}
