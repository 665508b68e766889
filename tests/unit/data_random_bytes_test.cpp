// Random bytes into both readers: whatever the file holds, a full pass reads RecordCount
// records, nothing crashes (run it under ASan and UBSan too) and the texts stay within the
// file's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/about_text.h"
#include "data/line_database.h"
#include "scenario/harness.h"

namespace ventrask {
namespace {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// Mostly the bytes the readers treat specially, some of any value.
std::string randomBytes(SplitMix64& rng, std::size_t size) {
  static const char special[] = {',', '"', '\r', '\n', '\t', ' ', 26, '0', '5', '.', '-', 'e', 'A'};
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    std::uint64_t r = rng.next();
    c = (r & 3) == 0 ? static_cast<char>(r >> 8) : special[(r >> 8) % sizeof special];
  }
  return bytes;
}

TEST(ReadersOnRandomBytes, NeverFailAndStayWithinTheFile) {
  test::TempDir dir;
  SplitMix64 rng(20240613);
  LineDatabase db(dir.path() / "kincs.csv");
  for (int round = 0; round < 300; ++round) {
    std::size_t size = round < 250 ? rng.next() % 2048 : rng.next() % 200000;
    std::string bytes = randomBytes(rng, size);
    dir.write("kincs.csv", bytes);
    dir.write("glu.txt", bytes);

    LineRecord r;
    std::size_t total = 0;
    db.open();
    for (int position = 1; position <= kRecordCount; ++position) {
      db.next(r);
      ASSERT_GE(r.sourceCount(), 0);
      ASSERT_LE(r.sourceCount(), 7);
      std::size_t texts = r.name.size() + r.origin.size();
      for (int locus = 1; locus <= 6; ++locus) texts += r.alleles[locus].size();
      total += texts;
      ASSERT_LE(texts, size);
    }
    db.close();
    ASSERT_LE(total, size);
    db.fetch(static_cast<int>(rng.next() % (kRecordCount + 2)), r);

    AboutText about;
    about.read(dir.path() / "glu.txt");
    std::size_t aboutTotal = 0;
    for (int row = 1; row <= 200; ++row) {
      const AboutRow& a = about.row(row);
      aboutTotal += a.code.size() + a.size.size() + a.text.size();
      AboutLayout layout = aboutLayout(a);
      ASSERT_NE(layout.points, 0);
    }
    ASSERT_LE(aboutTotal, size);
  }
}

}  // namespace
}  // namespace ventrask
