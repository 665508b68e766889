// ventrask_tour_report --replay PATH [--window PATH] [--data DIR] [--timings FILE]
// [--repetitions N] SCRIPT: the figures of a replay tour, each the median of N runs (default
// 5). Each repetition runs the tour twice, each time in a fresh process. First in-process (a
// forked child) with every frame composed, as the window presents it at each ask: this gives
// the start-up to the first menu frame, each action with its frame and the frame's patch after
// it. Then through ventrask-replay with --timings and --compose, whose peak resident memory
// comes from wait4 and whose timings give each action without and with its frame.
// Start-up from exec to the first frame: the window (--window) under its own Xvfb when Xvfb
// is installed, which reports when it opened and presented (VENTRASK_FRAME_TIMES), and always
// the replay's first dump, written into a FIFO whose first byte is timed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

double nowNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
          .count());
}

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
  double promptMs = -1;           // to the start prompt's frame
  std::vector<LineTime> events;   // every event handed out, with the line it came from
  std::vector<double> composeMs;  // the frame's patch at the ask after each event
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
      result.composeMs.back() = millisecondsBetween(platform.askStarted(), platform.askReady());
      pending = false;
    }
    if (result.startupMs < 0 && menuIsShown(platform.display()))
      result.startupMs = millisecondsBetween(started, platform.askReady());
    for (;;) {
      if (line == script.lines.size()) throw ProgramEnd{};
      const ScriptLine& l = script.lines[line];
      if (l.kind == ScriptLine::Kind::Input && event < l.events.size()) {
        result.events.push_back({l.lineNumber, 0});
        result.composeMs.push_back(0);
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
  if (auto frame = driven.platform().firstFrame())
    result.promptMs = millisecondsBetween(started, *frame);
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
    std::vector<double> out = {r.ok ? 1.0 : 0.0, r.startupMs, r.promptMs};
    for (std::size_t i = 0; i < r.events.size(); ++i) {
      out.push_back(r.events[i].line);
      out.push_back(r.events[i].ms);
      out.push_back(r.composeMs[i]);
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || in.size() < 3) return false;
  result.ok = in[0] != 0;
  result.startupMs = in[1];
  result.promptMs = in[2];
  result.events.clear();
  result.composeMs.clear();
  for (std::size_t i = 3; i + 2 < in.size(); i += 3) {
    result.events.push_back({static_cast<int>(in[i]), in[i + 1]});
    result.composeMs.push_back(in[i + 2]);
  }
  return true;
}

struct Child {
  bool ok = false;
  long maxRssKb = 0;
  std::vector<LineTime> timings, composed;
};

Child runReplayChild(const std::string& replay, const std::filesystem::path& dir,
                     const std::filesystem::path& timings, const std::string& script) {
  Child child;
  const std::string dirText = dir.string(), timingsText = timings.string();
  const pid_t pid = fork();
  if (pid < 0) return child;
  if (pid == 0) {
    const char* argv[] = {replay.c_str(),      "--dir",     dirText.c_str(), "--timings",
                          timingsText.c_str(), "--compose", script.c_str(),  nullptr};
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
  double composed = 0;
  while (in >> t.line >> t.ms >> composed) {
    child.timings.push_back(t);
    child.composed.push_back({t.line, composed});
  }
  return child;
}

// Starts Xvfb on a free display; its pid and display name, or pid 0 when it cannot run.
pid_t startXvfb(std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 0;
  }
  display = ":" + number;
  return pid;
}

struct WindowStart {
  bool ok = false;
  double firstFrameMs = 0;  // exec to the first frame presented
  double sdlMs = 0;         // of which opening the window and presenting that frame
};

// Runs the window in dir on the display until it presents its first frame, then ends it.
WindowStart runWindowChild(const std::string& window, const std::filesystem::path& dir,
                           const std::string& display, const std::filesystem::path& timesFile) {
  WindowStart result;
  std::filesystem::remove(timesFile);
  const double started = nowNs();
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VENTRASK_FRAME_TIMES", timesFile.c_str(), 1);
    setenv("VENTRASK_WINDOW_GEOMETRY", "1600x814+0+0", 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    execl(window.c_str(), window.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double open0 = 0, open1 = 0, frame0 = 0, frame1 = 0;
  for (int waited = 0; waited < 20000; ++waited) {  // up to 20 s
    std::ifstream in(timesFile);
    std::string a, b;
    if (in >> a >> open0 >> open1 >> b >> frame0 >> frame1 && a == "open" && b == "first_frame") {
      result.ok = true;
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return result;
    usleep(1000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  result.firstFrameMs = (frame1 - started) / 1e6;
  result.sdlMs = (open1 - open0 + frame1 - frame0) / 1e6;
  return result;
}

// Runs the replay on a script whose first line dumps into a FIFO: the time from exec to the
// dump's first byte, or -1.
double replayFirstDumpMs(const std::string& replay, const std::filesystem::path& dir,
                         const std::filesystem::path& work) {
  const std::filesystem::path fifo = work / "first-dump", script = work / "first-dump.txt";
  std::filesystem::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
  {
    std::ofstream out(script);
    out << "dump " << fifo.string() << "\nkey /\n";
  }
  const std::string dirText = dir.string(), scriptText = script.string();
  const double started = nowNs();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl(replay.c_str(), replay.c_str(), "--dir", dirText.c_str(), scriptText.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  double ms = -1;
  const int fd = open(fifo.c_str(), O_RDONLY);
  if (fd >= 0) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) ms = (nowNs() - started) / 1e6;
    while (n > 0) n = read(fd, buffer, sizeof buffer);
    close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove(fifo);
  std::filesystem::remove(script);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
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

// The actions' median and slowest, each against its goal (none when goalMs is 0).
void printSlowest(const char* what, std::vector<LineTime> times,
                  const std::vector<std::string>& lines, double worstGoalMs, double medianGoalMs) {
  std::vector<double> all;
  for (const auto& t : times) all.push_back(t.ms);
  std::sort(times.begin(), times.end(), [](auto& a, auto& b) { return a.ms > b.ms; });
  const double worst = times.empty() ? 0 : times.front().ms;
  const double mid = median(all);
  if (worstGoalMs > 0)
    std::printf(
        "%s: %zu actions, median %.3f ms (goal: at most %.0f ms): %s, slowest %.3f ms "
        "(goal: at most %.0f ms): %s\n",
        what, times.size(), mid, medianGoalMs, verdict(mid <= medianGoalMs), worst, worstGoalMs,
        verdict(worst <= worstGoalMs));
  else
    std::printf("%s: %zu actions, median %.3f ms, slowest %.3f ms\n", what, times.size(), mid,
                worst);
  for (std::size_t i = 0; i < times.size() && i < 5; ++i)
    std::printf("  %8.3f ms  line %4d: %s\n", times[i].ms, times[i].line,
                lineText(lines, times[i].line).c_str());
}

int usage() {
  std::fprintf(stderr,
               "usage: ventrask_tour_report --replay PATH [--window PATH] [--data DIR] "
               "[--timings FILE] [--repetitions N] SCRIPT\n");
  return 2;
}

}  // namespace
}  // namespace ventrask::bench

int main(int argc, char** argv) {
  using namespace ventrask;
  using namespace ventrask::bench;
  std::string replay, window, scriptFile;
  std::filesystem::path dir = ".", timings = "tour-timings.txt";
  int repetitions = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--replay" || arg == "--window" || arg == "--data" || arg == "--timings" ||
         arg == "--repetitions") &&
        i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--replay") replay = value;
      if (arg == "--window") window = value;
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

  std::vector<double> startups, prompts, rssMb, firstDumps, windowFrames, windowSdl;
  std::vector<std::vector<LineTime>> composedRuns, replayRuns, replayComposedRuns, patchRuns;
  // Where the FIFO and the window's times go; absolute, as the window runs in the data folder.
  const std::filesystem::path work =
      std::filesystem::absolute(std::filesystem::path(timings)).parent_path();
  std::string display;
  pid_t xvfb = 0;
  if (!window.empty()) xvfb = startXvfb(display);
  bool ok = true;
  for (int r = 0; r < repetitions && ok; ++r) {
    InProcess composed;
    ok = runInProcessChild(*script, dir, composed) && composed.ok;
    if (composed.startupMs >= 0) startups.push_back(composed.startupMs);
    if (composed.promptMs >= 0) prompts.push_back(composed.promptMs);
    composedRuns.push_back(composed.events);
    std::vector<LineTime> patches;
    for (std::size_t i = 0; i < composed.events.size(); ++i)
      patches.push_back({composed.events[i].line, composed.composeMs[i]});
    patchRuns.push_back(patches);
    const Child child = runReplayChild(replay, dir, timings, scriptFile);
    ok = ok && child.ok;
    rssMb.push_back(child.maxRssKb / 1024.0);
    replayRuns.push_back(child.timings);
    replayComposedRuns.push_back(child.composed);
    const double dump = replayFirstDumpMs(replay, dir, work);
    if (dump >= 0) firstDumps.push_back(dump);
    if (xvfb) {
      const WindowStart w = runWindowChild(window, dir, display, work / "frame-times.txt");
      if (w.ok) {
        windowFrames.push_back(w.firstFrameMs);
        windowSdl.push_back(w.sdlMs);
      }
    }
  }
  if (xvfb) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  std::vector<LineTime> composedTimes, replayTimes, replayComposedTimes, patchTimes;
  if (!ok || !medianTimes(composedRuns, composedTimes) || !medianTimes(replayRuns, replayTimes) ||
      !medianTimes(replayComposedRuns, replayComposedTimes) ||
      !medianTimes(patchRuns, patchTimes)) {
    std::printf("the tour did not run cleanly\n");
    return 1;
  }

  std::printf("Tour %s on %s, medians of %d runs\n", scriptFile.c_str(), dir.c_str(), repetitions);
  if (!windowFrames.empty()) {
    const double frame = median(windowFrames), sdl = median(windowSdl);
    std::printf(
        "start-up, exec to the window's first frame under Xvfb: %.1f ms, of which SDL "
        "(opening the window, presenting the frame) %.1f ms (%.0f %%)\n",
        frame, sdl, frame > 0 ? 100 * sdl / frame : 0.0);
  } else if (!window.empty()) {
    std::printf("start-up, exec to the window's first frame: not measured (%s)\n",
                xvfb ? "the window did not present a frame" : "no Xvfb here");
  }
  if (!firstDumps.empty())
    std::printf("start-up, exec to the replay's first dump (the start prompt): %.1f ms\n",
                median(firstDumps));
  if (!prompts.empty())
    std::printf(
        "start-up in-process to the start prompt's frame (before the faces are found): "
        "%.1f ms\n",
        median(prompts));
  if (!startups.empty()) {
    const double startup = median(startups);
    std::printf("start-up in-process to the first menu frame: %.1f ms (target: under 200 ms): %s\n",
                startup, verdict(startup < 200));
  } else {
    std::printf("start-up in-process to the first menu frame: the tour never reached the menu\n");
  }
  const double rss = median(rssMb);
  std::printf("peak resident memory of the replay tour: %.1f MB (target: under 64 MB): %s\n", rss,
              verdict(rss < 64));
  printSlowest("replay --timings, the action alone", replayTimes, lines, 0, 0);
  printSlowest("replay --timings --compose, with its frame", replayComposedTimes, lines, 8, 3);
  printSlowest("in-process, with its frame", composedTimes, lines, 8, 3);
  std::vector<double> patches;
  for (const auto& t : patchTimes) patches.push_back(t.ms);
  const double patch = median(patches);
  std::printf("the frame patched after each action: median %.3f ms (goal: at most 0.3 ms): %s\n",
              patch, verdict(patch <= 0.3));
  return 0;
}
