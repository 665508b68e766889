// ventrask_tour_report --replay PATH [--data DIR] [--timings FILE] [--repetitions N] SCRIPT:
// the figures of a replay tour, each the median of N runs (default 5). Each repetition runs
// the tour twice, each time in a fresh process. First in-process (a forked child) with every
// frame composed, as the window presents it at each ask: this gives the start-up to the first
// menu frame and each action with its frame. Then through ventrask-replay with --timings,
// whose peak resident memory comes from wait4 and whose timings give each action.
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

// Runs the in-process tour in a forked child, so that every repetition starts as a new
// process does (no fonts found yet), and reads its figures back through a pipe.
bool runInProcessChild(const Script& script, const std::filesystem::path& dir, InProcess& result) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    const InProcess r = runInProcess(script, dir, Clock::now());
    std::vector<double> out = {r.ok ? 1.0 : 0.0, r.startupMs};
    for (const LineTime& t : r.events) {
      out.push_back(t.line);
      out.push_back(t.ms);
    }
    const char* p = reinterpret_cast<const char*>(out.data());
    std::size_t left = out.size() * sizeof(double);
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) _exit(1);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<double> in(bytes.size() / sizeof(double));
  std::memcpy(in.data(), bytes.data(), in.size() * sizeof(double));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || in.size() < 2) return false;
  result.ok = in[0] != 0;
  result.startupMs = in[1];
  result.events.clear();
  for (std::size_t i = 2; i + 1 < in.size(); i += 2)
    result.events.push_back({static_cast<int>(in[i]), in[i + 1]});
  return true;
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

// Each action's median over the repetitions (all of them time the same actions in the same
// order); false when they do not agree on the actions.
bool medianTimes(const std::vector<std::vector<LineTime>>& runs, std::vector<LineTime>& out) {
  out.clear();
  if (runs.empty()) return false;
  for (const auto& r : runs)
    if (r.size() != runs.front().size()) return false;
  for (std::size_t i = 0; i < runs.front().size(); ++i) {
    std::vector<double> ms;
    for (const auto& r : runs) ms.push_back(r[i].ms);
    out.push_back({runs.front()[i].line, median(ms)});
  }
  return true;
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
               "[--repetitions N] SCRIPT\n");
  return 2;
}

}  // namespace
}  // namespace ventrask::bench

int main(int argc, char** argv) {
  using namespace ventrask;
  using namespace ventrask::bench;
  std::string replay, scriptFile;
  std::filesystem::path dir = ".", timings = "tour-timings.txt";
  int repetitions = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--replay" || arg == "--data" || arg == "--timings" || arg == "--repetitions") &&
        i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--replay") replay = value;
      if (arg == "--data") dir = value;
      if (arg == "--timings") timings = value;
      if (arg == "--repetitions") repetitions = std::max(1, std::atoi(value.c_str()));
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

  std::vector<double> startups, rssMb;
  std::vector<std::vector<LineTime>> composedRuns, replayRuns;
  bool ok = true;
  for (int r = 0; r < repetitions && ok; ++r) {
    InProcess composed;
    ok = runInProcessChild(*script, dir, composed) && composed.ok;
    if (composed.startupMs >= 0) startups.push_back(composed.startupMs);
    composedRuns.push_back(composed.events);
    const Child child = runReplayChild(replay, dir, timings, scriptFile);
    ok = ok && child.ok;
    rssMb.push_back(child.maxRssKb / 1024.0);
    replayRuns.push_back(child.timings);
  }
  std::vector<LineTime> composedTimes, replayTimes;
  if (!ok || !medianTimes(composedRuns, composedTimes) || !medianTimes(replayRuns, replayTimes)) {
    std::printf("the tour did not run cleanly\n");
    return 1;
  }

  std::printf("Tour %s on %s, medians of %d runs\n", scriptFile.c_str(), dir.c_str(), repetitions);
  if (!startups.empty()) {
    const double startup = median(startups);
    std::printf("start-up to the first menu frame: %.1f ms (target: under 200 ms): %s\n", startup,
                verdict(startup < 200));
  } else {
    std::printf("start-up to the first menu frame: the tour never reached the menu\n");
  }
  const double rss = median(rssMb);
  std::printf("peak resident memory of the replay tour: %.1f MB (target: under 64 MB): %s\n", rss,
              verdict(rss < 64));
  printSlowest("replay --timings", replayTimes, lines);
  printSlowest("in-process, frame composed", composedTimes, lines);
  return 0;
}
