// The screens' passes and pages, measured on the real screen code. The searches call the
// passes the screens expose; the pages are real clicks handed to the running program, each
// timed from handing it over until the program asks for input again (manual time), so the
// figure is the pass plus the drawing of the page and nothing of the set-up around it.
#include <memory>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "display/program_end.h"
#include "driven_program.h"
#include "screens/lookup/name_match.h"
#include "screens/search/allele_search.h"
#include "screens/search/line_list_view.h"

namespace ventrask::bench {
namespace {

// Menu rows (column 50 lies on the markers, left of the menu panel).
constexpr int kMenuColumn = 50;
constexpr int kMenuAlleleSearchRow = 20;
constexpr int kMenuAlphabeticRow = 28;
constexpr int kMenuCountryRow = 32;

// A program run that is never started: its App serves the passes the screens expose.
struct IdleRun {
  DrivenRun run{dataDir(), []() -> InputEvent { throw ProgramEnd{}; }};
  IdleRun() { run.app().refs.load(); }
  App& app() { return run.app(); }
};

// What an iteration's time is: the action of cycle[timed] (from handing it over to the next
// ask), or the composing of the frame at the ask that follows it, as the window presents it.
enum class Timed { Action, Compose };

// Hands the program `setup`, then repeats `cycle`, reporting as each iteration's time the
// milliseconds of cycle[timed]. ready() checks, once the set-up is done, that the program is
// where the cycle expects it; it returns an error text or "".
void runCycle(benchmark::State& state, const std::vector<InputEvent>& setup,
              const std::vector<InputEvent>& cycle, std::size_t timed,
              const std::function<std::string(DrivenRun&)>& ready, Timed what = Timed::Action,
              double scale = 1.0) {
  std::size_t handed = 0;
  bool started = false, pending = false;
  Clock::time_point handedAt{};
  double lastMs = 0;
  std::string error;
  DrivenRun* run = nullptr;
  auto next = [&]() -> InputEvent {
    if (handed < setup.size()) return setup[handed++];
    const DrivenPlatform& platform = run->platform();
    if (pending) {
      lastMs = what == Timed::Action
                   ? millisecondsBetween(handedAt, platform.askReady())
                   : millisecondsBetween(platform.askStarted(), platform.askReady());
      pending = false;
    }
    const std::size_t c = (handed - setup.size()) % cycle.size();
    if (c == 0) {
      if (!started) {
        error = ready(*run);
        started = true;
      } else {
        state.SetIterationTime(lastMs / 1000.0);
      }
      if (error.empty() && platform.droppedClicks() > 0) error = "a click fell on a panel";
      if (!error.empty() || !state.KeepRunning()) throw ProgramEnd{};
    }
    if (c == timed) {
      pending = true;
      handedAt = Clock::now();
    }
    ++handed;
    return cycle[c];
  };
  DrivenRun driven(dataDir(), next, /*composeFrames=*/what == Timed::Compose, scale);
  run = &driven;
  if (!driven.run() && error.empty()) error = "the program failed";
  if (!started && error.empty()) error = "the program ended during the set-up";
  if (!error.empty()) state.SkipWithError(error.c_str());
}

std::string expectPanels(DrivenRun& run, std::size_t count, const char* where) {
  return run.display().panels().size() == count ? "" : std::string("not on ") + where;
}

void BM_NameSearch(benchmark::State& state) {
  IdleRun idle;
  LineRecord first;
  idle.app().db.fetch(1, first);
  const std::string prefix(first.name.substr(0, 2));
  for (auto _ : state) {
    findNames(idle.app(), prefix);
    benchmark::DoNotOptimize(idle.app().hits.count());
  }
  state.counters["hits"] = idle.app().hits.count();
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMillisecond);

void BM_AlleleSearch(benchmark::State& state) {
  IdleRun idle;  // no allele named: every complete line is a hit
  for (auto _ : state) {
    findAlleleHits(idle.app());
    benchmark::DoNotOptimize(idle.app().hits.count());
  }
  state.counters["hits"] = idle.app().hits.count();
}
BENCHMARK(BM_AlleleSearch)->Unit(benchmark::kMillisecond);

// The country with the most lines, by its index in the country list.
int busiestCountry(App& app) {
  std::map<std::string, int> lines;
  LineRecord r;
  app.db.open();
  for (int i = 1; i <= kRecordCount; ++i) {
    app.db.next(r);
    ++lines[std::string(r.origin)];
  }
  app.db.close();
  int best = 1;
  for (int i = 1; i <= app.refs.countryCount(); ++i)
    if (lines[app.refs.country(i)] > lines[app.refs.country(best)]) best = i;
  return best;
}

// A click on the country: the count pass, then the first page of its lines.
void BM_CountryCount(benchmark::State& state) {
  IdleRun idle;
  const int i = busiestCountry(idle.app());
  const int c = (i - 1) / 15, j = i - 15 * c;
  const InputEvent country = clickEvent(24 * c + 5, 15 + 3 * (j - 1));
  const InputEvent backToList = clickEvent(157, 31);
  runCycle(state, {keyEvent("Space"), clickEvent(kMenuColumn, kMenuCountryRow)},
           {country, backToList}, 0,
           [](DrivenRun& run) { return expectPanels(run, 1, "the country list"); });
  state.counters["country"] = i;
}
BENCHMARK(BM_CountryCount)->UseManualTime()->Unit(benchmark::kMillisecond);

// The last-page button on page 113: skipping 75 x 112 records, reading 75, drawing them.
void BM_AlphabeticPage113(benchmark::State& state) {
  const InputEvent lastPage = clickEvent(138, 11);
  runCycle(state, {keyEvent("Space"), clickEvent(kMenuColumn, kMenuAlphabeticRow), lastPage},
           {lastPage}, 0,
           [](DrivenRun& run) { return expectPanels(run, 1, "the alphabetic list"); });
}
BENCHMARK(BM_AlphabeticPage113)->UseManualTime()->Unit(benchmark::kMillisecond);

// The slowest page of a line list of n lines: the last page that holds a full 87 lines (the
// most drawn, and nearly the furthest read), or the only page.
int slowestLineListPage(int n) {
  return std::max(1, n / kLinesPerPage);
}

// The result list of the allele search with no condition (the most hits), from the menu.
const std::vector<InputEvent> kOpenResultList = {
    keyEvent("Space"), clickEvent(kMenuColumn, kMenuAlleleSearchRow), clickEvent(135, 44)};
const InputEvent kNextPage = clickEvent(157, 21), kBackPage = clickEvent(157, 12);

// The allele search with no condition: "next" onto the slowest page, which reads the file
// nearly to the last hit and draws 87 lines.
void BM_LineListSlowestPage(benchmark::State& state) {
  IdleRun idle;
  findAlleleHits(idle.app());
  const int page = slowestLineListPage(idle.app().hits.count());
  if (page < 2) {
    state.SkipWithError("the search gives fewer than two full pages of lines");
    return;
  }
  std::vector<InputEvent> setup = kOpenResultList;
  for (int p = 1; p < page; ++p) setup.push_back(kNextPage);
  runCycle(state, setup, {kBackPage, kNextPage}, 1,
           [](DrivenRun& run) { return expectPanels(run, 2, "the result list"); });
  state.counters["page"] = page;
}
BENCHMARK(BM_LineListSlowestPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The busiest country's line list: "next" onto its slowest page.
void BM_CountryListSlowestPage(benchmark::State& state) {
  IdleRun idle;
  const int i = busiestCountry(idle.app());
  int lines = 0;
  {
    LineRecord r;
    idle.app().db.open();
    for (int k = 1; k <= kRecordCount; ++k) {
      idle.app().db.next(r);
      lines += r.origin == idle.app().refs.country(i);
    }
    idle.app().db.close();
  }
  const int page = slowestLineListPage(lines);
  if (page < 2) {
    state.SkipWithError("the busiest country has fewer than two full pages of lines");
    return;
  }
  const int c = (i - 1) / 15, j = i - 15 * c;
  std::vector<InputEvent> setup = {keyEvent("Space"), clickEvent(kMenuColumn, kMenuCountryRow),
                                   clickEvent(24 * c + 5, 15 + 3 * (j - 1))};
  for (int p = 1; p < page; ++p) setup.push_back(kNextPage);
  runCycle(state, setup, {kBackPage, kNextPage}, 1,
           [](DrivenRun& run) { return expectPanels(run, 2, "the country's lines"); });
  state.counters["country"] = i;
  state.counters["page"] = page;
}
BENCHMARK(BM_CountryListSlowestPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame patched after a typical action, as the window composes it before it waits: the
// result list turned to its next page (the list panel redrawn, the progress row rewritten),
// at the scale given in hundredths.
void BM_ComposeAfterAction(benchmark::State& state) {
  std::vector<InputEvent> setup = kOpenResultList;
  setup.push_back(kNextPage);
  runCycle(
      state, setup, {kBackPage, kNextPage}, 1,
      [](DrivenRun& run) { return expectPanels(run, 2, "the result list"); }, Timed::Compose,
      state.range(0) / 100.0);
}
BENCHMARK(BM_ComposeAfterAction)->Arg(100)->Arg(150)->Arg(200)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole frame composed from scratch (a new renderer has nothing to reuse) on the screen
// that draws the most: the result list of the search with no condition, page 1.
void BM_ComposeFrame(benchmark::State& state) {
  const std::vector<InputEvent>& setup = kOpenResultList;
  std::size_t handed = 0;
  std::string error;
  DrivenRun* run = nullptr;
  auto next = [&]() -> InputEvent {
    if (handed < setup.size()) return setup[handed++];
    error = expectPanels(*run, 2, "the result list");
    if (!error.empty()) throw ProgramEnd{};
    for (auto _ : state) {
      state.PauseTiming();
      Renderer renderer(run->display().fonts());
      state.ResumeTiming();
      benchmark::DoNotOptimize(renderer.compose(run->display()));
    }
    throw ProgramEnd{};
  };
  DrivenRun driven(dataDir(), next);
  run = &driven;
  if (!driven.run() && error.empty()) error = "the program failed";
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// The same frame at a scale (the argument in hundredths). With the second argument 1 a new
// renderer composes every frame: the whole frame drawn, every cell blended afresh (at scale
// 1 this is BM_ComposeFrame; at other scales the cost of any changed frame, since those are
// drawn whole). With 0 the renderer is kept, as the window keeps it, and nothing changed:
// the frame is handed back as it is at every scale.
void BM_ComposeFrameAtScale(benchmark::State& state) {
  const double scale = state.range(0) / 100.0;
  const bool fresh = state.range(1) != 0;
  const std::vector<InputEvent>& setup = kOpenResultList;
  std::size_t handed = 0;
  std::string error;
  DrivenRun* run = nullptr;
  auto next = [&]() -> InputEvent {
    if (handed < setup.size()) return setup[handed++];
    error = expectPanels(*run, 2, "the result list");
    if (!error.empty()) throw ProgramEnd{};
    auto kept = std::make_unique<Renderer>(run->display().fonts());
    kept->compose(run->display(), scale);
    for (auto _ : state) {
      if (fresh) {
        state.PauseTiming();
        kept = std::make_unique<Renderer>(run->display().fonts());
        state.ResumeTiming();
      }
      benchmark::DoNotOptimize(kept->compose(run->display(), scale));
    }
    throw ProgramEnd{};
  };
  DrivenRun driven(dataDir(), next);
  run = &driven;
  if (!driven.run() && error.empty()) error = "the program failed";
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ComposeFrameAtScale)
    ->ArgsProduct({{100, 150, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ventrask::bench
