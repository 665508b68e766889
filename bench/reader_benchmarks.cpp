// The reader's passes against the physical floor: BM_RawScan reads the file's bytes and counts
// its commas and line ends, which any pass must at least do; BM_FullPass is one pass of
// LineDatabase over RecordCount records; BM_FetchLast reads every record up to the last one.
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "bench_data.h"
#include "data/line_database.h"

namespace ventrask::bench {
namespace {

std::filesystem::path kincs() {
  return dataDir() / "kincs.csv";
}

void BM_RawScan(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::ifstream in(kincs(), std::ios::binary | std::ios::ate);
    std::vector<char> data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    std::int64_t separators = 0;
    for (char c : data) separators += (c == ',') | (c == '\r') | (c == '\n');
    benchmark::DoNotOptimize(separators);
    bytes = static_cast<std::int64_t>(data.size());
  }
  state.SetBytesProcessed(bytes * state.iterations());
}
BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond);

void BM_FullPass(benchmark::State& state) {
  LineDatabase db(kincs());
  LineRecord record;
  for (auto _ : state) {
    db.open();
    for (int i = 1; i <= kRecordCount; ++i) db.next(record);
    db.close();
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations() * kRecordCount);
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_FetchLast(benchmark::State& state) {
  LineDatabase db(kincs());
  LineRecord record;
  for (auto _ : state) {
    db.fetch(kRecordCount, record);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_FetchLast)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ventrask::bench
