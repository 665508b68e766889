// ventrask_bench [--data DIR] [benchmark flags]: runs the benchmarks on DIR (default the
// sample), prints a short table (medians when repeated), then each goal with its figure (the
// reader's ratio to the raw scan, the frame's times); every figure goes to --benchmark_out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench_data.h"

namespace ventrask::bench {

namespace {
std::filesystem::path gDataDir = VENTRASK_SAMPLE_DIR;

// Passes only the medians (or the single runs without repetitions) to the console table, as
// one table without the counters (they stay in the JSON output), and keeps each benchmark's
// figure in milliseconds for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      shown.push_back(run);
      shown.back().counters.clear();
      if (!run.error_occurred)
        // By the whole name (arguments and time type included), so that one argument's figure
        // does not take another's place.
        ms_[run.run_name.str()] = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  const std::map<std::string, double>& figures() const { return ms_; }

 private:
  static double toMilliseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1.0;
      case benchmark::kSecond:
        return 1e3;
    }
    return 1.0;
  }

  std::map<std::string, double> ms_;
};

}  // namespace

const std::filesystem::path& dataDir() {
  return gDataDir;
}

}  // namespace ventrask::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      ventrask::bench::gDataDir = argv[++i];
    } else {
      std::fprintf(stderr, "ventrask_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!std::filesystem::is_regular_file(ventrask::bench::gDataDir / "kincs.csv")) {
    std::fprintf(stderr, "ventrask_bench: no kincs.csv in %s\n", ventrask::bench::gDataDir.c_str());
    return 2;
  }
  using Options = benchmark::ConsoleReporter::OutputOptions;
  ventrask::bench::MedianReporter reporter(isatty(STDOUT_FILENO) ? Options::OO_ColorTabular
                                                                 : Options::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& ms = reporter.figures();
  auto figure = [&ms](const char* name) {
    auto it = ms.find(name);
    return it == ms.end() ? -1.0 : it->second;
  };
  std::printf("\nGoals (medians of this run):\n");
  const double raw = figure("BM_RawScan"), full = figure("BM_FullPass");
  if (raw > 0 && full >= 0) {
    const double ratio = full / raw;
    std::printf("  BM_FullPass / BM_RawScan = %.2f (%.3f / %.3f ms; goal: at most 6): %s\n", ratio,
                full, raw, ratio <= 6 ? "met" : "NOT met");
  }
  const struct {
    const char* name;
    double goalMs;
  } goals[] = {{"BM_ComposeFrame", 1.0}, {"BM_ComposeAfterAction", 0.3}};
  for (const auto& g : goals) {
    std::string name = g.name;
    double v = figure(g.name);
    if (v < 0) v = figure((name + "/manual_time").c_str());
    if (v < 0) v = figure((name + "/100/manual_time").c_str());
    if (v >= 0)
      std::printf("  %s = %.3f ms (goal: at most %.1f ms): %s\n", g.name, v, g.goalMs,
                  v <= g.goalMs ? "met" : "NOT met");
  }
  // Every scale at the cost of scale 1.
  const double one = figure("BM_ComposeAfterAction/100/manual_time");
  const double two = figure("BM_ComposeAfterAction/200/manual_time");
  if (one > 0 && two >= 0)
    std::printf("  BM_ComposeAfterAction scale 2 / scale 1 = %.2f (%.3f / %.3f ms; goal: at most 3): %s\n",
                two / one, two, one, two / one <= 3 ? "met" : "NOT met");
  return 0;
}
