// ventrask_api_bench [--data DIR] [benchmark flags]: the web services' handle() per second,
// in-process (no network), on DIR (default the sample): a trivial call (serverinfo,
// commoncropnames), a page of 1000 germplasm, a single germplasm, the attribute values of
// one germplasm, the file check those calls make, and the CSV download beside ventrask-query's own pass for the same filter.
// Ends with the ratios: each call's rate to the trivial call's, and the download's time to
// the query tool's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "api/data_services.h"
#include "line_query.h"
#include "query_options.h"

namespace ventrask::bench {
namespace {

// Times requests and file passes in loops and turns the measured rates into ratios. The request
// benchmarks share one Services object and loop over handle() in run(); the file check and the
// query passes work straight on the data folder. Each loop reports its iterations as items, so the
// library yields an items_per_second counter, which RateReporter stores by benchmark name and
// printRatios looks up after the last run. main must set gDataDir before the benchmarks start,
// because the shared Services takes the folder once.
std::filesystem::path gDataDir = VENTRASK_SAMPLE_DIR;

http::Request get(std::string path, std::string query = "") {
  http::Request r;
  r.method = "GET";
  r.path = std::move(path);
  r.query = std::move(query);
  r.origin = "http://127.0.0.1:8080";
  return r;
}

// source is declared before data because members are initialised in that order and data is built
// from source.
struct Services {
  Services() : source(std::make_shared<LineSnapshotSource>(gDataDir)), data(source, ApiSettings{"http://127.0.0.1:8080/"}) {
    // The first read is not what a request costs.
    data.handle(get("/brapi/v2/germplasm/1"));
  }
  std::shared_ptr<LineSnapshotSource> source;
  DataServices data;
};

Services& services() {
  // Built at the first call. The language lets one thread build it while the others wait, which
  // the runs with several threads rely on.
  static Services s;
  return s;
}

// The caller has already built the request and fetched the service, so neither is timed. With
// several threads, each has its own state and byte count, and the library combines them.
void run(benchmark::State& state, const http::Service& service, const http::Request& request) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = service.handle(request);
    bytes += response->body->size();
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ServerInfo(benchmark::State& state) {
  run(state, services().data, get("/brapi/v2/serverinfo"));
}
void BM_CommonCropNames(benchmark::State& state) {
  run(state, services().data, get("/brapi/v2/commoncropnames"));
}
void BM_GermplasmPage1000(benchmark::State& state) {
  run(state, services().data, get("/brapi/v2/germplasm", "pageSize=1000"));
}
void BM_GermplasmById(benchmark::State& state) {
  run(state, services().data, get("/brapi/v2/germplasm/4242"));
}
// The file check every data call makes.
void BM_FileKeyCheck(benchmark::State& state) {
  const std::filesystem::path file = gDataDir / "kincs.csv";
  for (auto _ : state) benchmark::DoNotOptimize(fileKeyOf(file));
  state.SetItemsProcessed(state.iterations());
}
void BM_AttributeValuesOfGermplasm(benchmark::State& state) {
  run(state, services().data, get("/brapi/v2/attributevalues", "germplasmDbId=4242"));
}
void BM_ExportCsvHungary(benchmark::State& state) {
  run(state, services().data, get("/export/lines.csv", "country=Hungary"));
}
void BM_ExportCsvAll(benchmark::State& state) {
  run(state, services().data, get("/export/lines.csv"));
}

// ventrask-query's pass for the same filter, printing into memory.
void queryTool(benchmark::State& state, std::vector<std::string> args) {
  args.push_back("--dir=" + gDataDir.string());
  // std::get throws if the parser returns its other alternative, so arguments it rejects stop the
  // run instead of being timed.
  const auto options = std::get<QueryOptions>(parseQueryOptions(args));
  for (auto _ : state) {
    // New streams in every pass keep the printed text from piling up over the iterations; making
    // them is part of the measured time.
    std::ostringstream out, err;
    benchmark::DoNotOptimize(runQuery(options, out, err));
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_QueryToolHungary(benchmark::State& state) {
  queryTool(state, {"--country", "Hungary"});
}
void BM_QueryToolAll(benchmark::State& state) {
  queryTool(state, {});
}

// ThreadRange(1, 4) runs the benchmark with 1, 2 and 4 threads and adds /threads:N to its name;
// those registered without it keep the bare name. printRatios spells out both forms, so the two
// must change together.
BENCHMARK(BM_ServerInfo)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 4);
BENCHMARK(BM_CommonCropNames)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 4);
BENCHMARK(BM_GermplasmPage1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GermplasmById)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 4);
BENCHMARK(BM_FileKeyCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttributeValuesOfGermplasm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportCsvHungary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryToolHungary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportCsvAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryToolAll)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's rate (medians when repeated) for the ratios.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With 3 repetitions, say, the three iteration runs are skipped and the median aggregate is
      // kept; with a single run there is no aggregate and the run itself counts.
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      const auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates[run.run_name.str()] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

void printRatios(const std::map<std::string, double>& rates) {
  // A benchmark left out by a filter has no entry and reads as 0, which drops its line from the
  // ratios and avoids a division by zero.
  auto rate = [&](const std::string& name) {
    const auto it = rates.find(name);
    return it == rates.end() ? 0.0 : it->second;
  };
  std::cout << "\nRatios (handle() per second, in-process):\n";
  const double trivial = rate("BM_ServerInfo/threads:1");
  for (const char* name : {"BM_CommonCropNames/threads:1", "BM_GermplasmPage1000",
                           "BM_GermplasmById/threads:1", "BM_AttributeValuesOfGermplasm"}) {
    if (trivial > 0 && rate(name) > 0)
      std::cout << "  " << name << " / BM_ServerInfo: " << rate(name) / trivial << "\n";
  }
  for (const char* threads : {"threads:2", "threads:4"}) {
    const std::string byId = std::string("BM_GermplasmById/") + threads;
    const std::string info = std::string("BM_ServerInfo/") + threads;
    if (rate(byId) > 0 && rate(info) > 0)
      std::cout << "  " << byId << " / " << info << ": " << rate(byId) / rate(info) << "\n";
  }
  for (const auto& [download, tool] : {std::pair{"BM_ExportCsvHungary", "BM_QueryToolHungary"},
                                       std::pair{"BM_ExportCsvAll", "BM_QueryToolAll"}}) {
    if (rate(download) > 0 && rate(tool) > 0) {
      // Time is the inverse of rate, so the quotient is turned round: at 50 downloads and 100 tool
      // passes per second it prints 100 / 50 = 2, the download taking twice as long.
      std::cout << "  " << download << " time / " << tool
                << " time: " << rate(tool) / rate(download) << "\n";
    }
  }
}

}  // namespace
}  // namespace ventrask::bench

int main(int argc, char** argv) {
  // --data and its folder are taken out before the library parses the rest: of the program name,
  // --data, a folder and one benchmark flag, two arguments remain.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      ventrask::bench::gDataDir = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  ventrask::bench::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ventrask::bench::printRatios(reporter.rates);
  benchmark::Shutdown();
  return 0;
}
