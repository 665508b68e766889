// The reader's passes against the machine's floors: BM_ReadOnly reads the file's bytes into
// an aligned buffer kept between runs (as LineDatabase keeps its buffer's capacity);
// BM_RawScan reads them the same way and counts their line ends with memchr, the least any
// pass that finds the records must do. BM_FullPass is one pass of LineDatabase over
// RecordCount records (each a view of the buffer, no field converted, as a pass that tests
// none); BM_FetchLast reads every record up to the last one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench_data.h"
#include "data/line_database.h"

namespace ventrask::bench {
namespace {

std::filesystem::path kincs() {
  return dataDir() / "kincs.csv";
}

// A 64-byte aligned buffer that grows as needed and is never zero-filled.
class AlignedBuffer {
 public:
  char* reserve(std::size_t n) {
    if (n > capacity_) {
      const std::size_t rounded = (n + 63) / 64 * 64;
      data_.reset(static_cast<char*>(std::aligned_alloc(64, rounded)));
      capacity_ = rounded;
    }
    return data_.get();
  }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t capacity_ = 0;
};

// The whole file into the buffer with one read; the bytes read (0 on any failure).
std::size_t readInto(const std::filesystem::path& path, AlignedBuffer& buffer, char*& data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  std::size_t got = 0;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    data = buffer.reserve(static_cast<std::size_t>(st.st_size));
    while (got < static_cast<std::size_t>(st.st_size)) {
      const ssize_t n = ::read(fd, data + got, static_cast<std::size_t>(st.st_size) - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return got;
}

void BM_ReadOnly(benchmark::State& state) {
  AlignedBuffer buffer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* data = nullptr;
    bytes = readInto(kincs(), buffer, data);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

void BM_RawScan(benchmark::State& state) {
  AlignedBuffer buffer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* data = nullptr;
    bytes = readInto(kincs(), buffer, data);
    std::int64_t lineEnds = 0;
    const char* p = data;
    const char* end = data + bytes;
    while (p < end && (p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
      ++lineEnds;
      ++p;
    }
    benchmark::DoNotOptimize(lineEnds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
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
