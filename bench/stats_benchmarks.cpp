// ventrask_stats_bench [--data DIR] [benchmark flags]: the collection statistics on DIR
// (default the sample): the one pass over a snapshot that is kept, and the /stats page and a
// CSV table answered from the kept result (every line, one country, one species), in-process.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "api/stats_service.h"

namespace ventrask::bench {
namespace {

std::filesystem::path gDataDir = VENTRASK_SAMPLE_DIR;

struct Kept {
  Kept() : source(std::make_shared<LineSnapshotSource>(gDataDir)), stats(source) {
    stats.current();  // the pass is made once per snapshot, not per request
  }
  std::shared_ptr<LineSnapshotSource> source;
  StatsService stats;
};

Kept& kept() {
  static Kept k;
  return k;
}

void BM_StatsPass(benchmark::State& state) {
  const auto snapshot = kept().source->current();
  for (auto _ : state) benchmark::DoNotOptimize(collectionStatsOf(*snapshot));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(snapshot->lines.size()));
}
BENCHMARK(BM_StatsPass)->Unit(benchmark::kMillisecond);

void answer(benchmark::State& state, const char* path, const char* query) {
  http::Request request;
  request.method = "GET";
  request.path = path;
  request.query = query;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = kept().stats.handle(request);
    bytes += response->body->size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_StatsPage(benchmark::State& state) { answer(state, "/stats", ""); }
void BM_StatsPageCountry(benchmark::State& state) { answer(state, "/stats", "country=Hungary"); }
void BM_StatsPageDurum(benchmark::State& state) { answer(state, "/stats", "species=durum"); }
void BM_StatsCsv(benchmark::State& state) { answer(state, "/stats/alleles-glu-b1.csv", ""); }
BENCHMARK(BM_StatsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsPageCountry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsPageDurum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsCsv)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ventrask::bench

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0) {
      ventrask::bench::gDataDir = argv[i + 1];
      for (int j = i; j + 2 < argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
