// What one more session of the core costs in memory. Opens sessions one after another in one
// process, as the server does (display, scripted input, App, renderer), drives each through
// start-up, the menu and a name search with its hit list, composes a frame, and keeps it open.
// After each it prints the heap in use (mallinfo2) and the resident set (/proc/self/statm),
// so the step from one session to the next is the cost of a session at rest.
//   ventrask_session_memory [--own-fonts] [SESSIONS]
// --own-fonts gives each session its own Fonts (its own FreeType faces and glyph caches over
// the process's one fontconfig configuration), as the server does; by default all sessions
// draw with one Fonts.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "display/font_catalogue.h"
#include "display/fonts.h"
#include "display/program_end.h"
#include "display/renderer.h"
#include "program/program.h"
#include "platform/replay/replay.h"
#include "platform/replay/script_platform.h"

namespace {

using namespace ventrask;

struct Session {
  std::unique_ptr<Fonts> ownFonts;
  Script script;
  std::unique_ptr<Display> display;
  std::unique_ptr<ScriptPlatform> platform;
  std::unique_ptr<Input> input;
  std::unique_ptr<App> app;
  std::unique_ptr<Renderer> renderer;
};

struct Memory {
  double heapMiB = 0, residentMiB = 0;
};

Memory now() {
  Memory m;
  const struct mallinfo2 info = mallinfo2();
  m.heapMiB = static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  m.residentMiB =
      static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  bool ownFonts = false;
  int sessions = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--own-fonts") {
      ownFonts = true;
    } else if (const int n = std::atoi(arg.c_str()); n >= 1 && n <= 64) {
      sessions = n;
    } else {
      std::cerr << "usage: ventrask_session_memory [--own-fonts] [SESSIONS (1-64)]\n";
      return 2;
    }
  }
  std::string error;
  std::unique_ptr<Fonts> shared = ownFonts ? nullptr : Fonts::create(error);
  if (!ownFonts && !shared) {
    std::cerr << error << '\n';
    return 1;
  }
  const std::string text = "key Space\nclick 50 16\ntype AB\nkey Enter\n";
  std::ostringstream sink;
  std::vector<std::unique_ptr<Session>> open;
  const Memory start = now();
  Memory before = start, afterFirst;
  std::printf("fonts: %s\n", ownFonts ? "one per session" : "shared");
  std::printf("session  heap MiB  +heap  resident MiB  +resident\n");
  for (int k = 1; k <= sessions; ++k) {
    auto s = std::make_unique<Session>();
    if (ownFonts) {
      s->ownFonts = Fonts::create(error);
      if (!s->ownFonts) {
        std::cerr << error << '\n';
        return 1;
      }
    }
    Fonts& fonts = ownFonts ? *s->ownFonts : *shared;
    s->script = *parseScript(text, "session", error);
    s->display = std::make_unique<Display>(fonts);
    s->platform = std::make_unique<ScriptPlatform>(s->script, *s->display, sink);
    s->input = std::make_unique<Input>(*s->platform);
    s->platform->attach(*s->input);
    s->app = std::make_unique<App>(*s->display, *s->input, VENTRASK_SAMPLE_DIR);
    try {
      runProgram(*s->app);
    } catch (const ProgramEnd&) {
    }
    s->renderer = std::make_unique<Renderer>(fonts);
    s->renderer->compose(*s->display);
    open.push_back(std::move(s));
    const Memory m = now();
    std::printf("%7d  %8.2f  %5.2f  %12.2f  %9.2f\n", k, m.heapMiB, m.heapMiB - before.heapMiB,
                m.residentMiB, m.residentMiB - before.residentMiB);
    before = m;
    if (k == 1) afterFirst = m;
  }
  if (sessions > 1) {
    const Memory end = now();
    const double n = sessions - 1;
    std::printf("each session after the first: heap %.2f MiB, resident %.2f MiB\n",
                (end.heapMiB - afterFirst.heapMiB) / n,
                (end.residentMiB - afterFirst.residentMiB) / n);
  }
  std::printf("fontconfig configurations loaded: %d\n", FontCatalogue::configurationsLoaded());
  return 0;
}
