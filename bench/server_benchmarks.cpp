// The server's cost of one update beyond composing the frame: finding what changed and
// encoding it as PNG rectangles, on frames of the sample (the main menu, the hit list of "st",
// a record) made by a replay at start.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "platform/replay/replay.h"
#include "platform/server/frame_diff.h"
#include "platform/server/wire.h"

namespace {

namespace fs = std::filesystem;
using namespace ventrask;

Image readPng(const fs::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) return {};
  png.format = PNG_FORMAT_RGB;
  Image out(int(png.width), int(png.height), kBlack);
  if (!png_image_finish_read(&png, nullptr, out.data(), 0, nullptr)) return {};
  return out;
}

struct Frames {
  Image menu, hits, record;
};

const Frames& frames() {
  static const Frames f = [] {
    fs::path dir = fs::temp_directory_path() / ("ventrask-server-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string text = "key Space\nshot " + (dir / "menu.png").string() +
                       "\nclick 50 16\ntype st\nkey Enter\nshot " + (dir / "hits.png").string() +
                       "\nclick 20 19\nshot " + (dir / "record.png").string() + "\n";
    std::string error;
    auto script = parseScript(text, "bench", error);
    ReplayOptions options;
    options.dir = VENTRASK_SAMPLE_DIR;
    std::ostringstream err;
    if (script) runReplay(*script, options, err);
    Frames out{readPng(dir / "menu.png"), readPng(dir / "hits.png"), readPng(dir / "record.png")};
    fs::remove_all(dir);
    return out;
  }();
  return f;
}

void update(benchmark::State& state, const Image& before, const Image& after) {
  if (after.width() == 0) return state.SkipWithError("no frames");
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Rect& r : changedRects(before, after)) bytes += wire::rectangleMessage(after, r).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}

void BM_UpdateMenuToHitList(benchmark::State& s) { update(s, frames().menu, frames().hits); }
void BM_UpdateHitListToRecord(benchmark::State& s) { update(s, frames().hits, frames().record); }
void BM_UpdateWholeHitList(benchmark::State& s) { update(s, Image(), frames().hits); }
void BM_DiffUnchangedFrame(benchmark::State& state) {
  const Image& f = frames().hits;
  for (auto _ : state) benchmark::DoNotOptimize(changedRects(f, f));
}

// What a session sends from the renderer's damage: the hit list after the menu (the damage
// as the pixel comparison finds it), and nothing damaged.
void BM_SentFrameMenuToHitList(benchmark::State& state) {
  SentFrame sent;
  const std::vector<Rect> damage = changedRects(frames().menu, frames().hits);
  sent.changesTo(frames().menu, {});
  for (auto _ : state) benchmark::DoNotOptimize(sent.changesTo(frames().hits, damage));
}
void BM_SentFrameUnchanged(benchmark::State& state) {
  SentFrame sent;
  sent.changesTo(frames().hits, {});
  for (auto _ : state) benchmark::DoNotOptimize(sent.changesTo(frames().hits, {}));
}

BENCHMARK(BM_UpdateMenuToHitList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateHitListToRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateWholeHitList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffUnchangedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentFrameMenuToHitList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentFrameUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
