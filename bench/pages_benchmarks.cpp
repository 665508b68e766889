// ventrask_pages_bench [--data DIR] [benchmark flags]: the server-rendered pages and the
// spreadsheet downloads on DIR (default the sample), in-process: the statistics' one pass
// over a snapshot (kept), the /stats page and a CSV table from the kept result (every line,
// one country, one species); a line page, a page of the list; the XLSX of every line (kept)
// and of one country (made per request), and the Excel-safe CSV beside the plain one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "api/data_services.h"
#include "api/stats_service.h"

namespace ventrask::bench {
namespace {

std::filesystem::path gDataDir = VENTRASK_SAMPLE_DIR;

struct Kept {
  Kept() : source(std::make_shared<LineSnapshotSource>(gDataDir)), stats(source), data(source) {
    stats.current();  // the pass is made once per snapshot, not per request
    http::Request warm;
    warm.method = "GET";
    for (const char* path : {"/stats", "/lines", "/export/lines.xlsx"}) {
      warm.path = path;
      data.handle(warm);
    }
  }
  std::shared_ptr<LineSnapshotSource> source;
  StatsService stats;
  DataServices data;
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

void answer(benchmark::State& state, const char* path, const char* query, bool throughDoor = false) {
  http::Request request;
  request.method = "GET";
  request.path = path;
  request.query = query;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = throughDoor ? kept().data.handle(request) : kept().stats.handle(request);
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

void BM_LinePage(benchmark::State& state) { answer(state, "/lines/2", "", true); }
void BM_LinesListPage(benchmark::State& state) { answer(state, "/lines", "country=Hungary&page=3", true); }
void BM_XlsxEveryLineKept(benchmark::State& state) { answer(state, "/export/lines.xlsx", "", true); }
void BM_XlsxOneCountry(benchmark::State& state) { answer(state, "/export/lines.xlsx", "country=Hungary", true); }
void BM_CsvEveryLine(benchmark::State& state) { answer(state, "/export/lines.csv", "", true); }
void BM_CsvEveryLineForExcel(benchmark::State& state) { answer(state, "/export/lines.csv", "excel=1", true); }
BENCHMARK(BM_LinePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinesListPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XlsxEveryLineKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XlsxOneCountry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvEveryLineForExcel)->Unit(benchmark::kMillisecond);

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
