// The data snapshot's honesty: its record count and warning, the background reader that
// swaps a whole new snapshot in, and the data services' answers for an empty or short file
// (503 with the reason; a WARNING in metadata.status).
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "api/api_fixture.h"
#include "domain/line_snapshot.h"
#include "tools/scratch_dir.h"

namespace ventrask {
namespace {

using test::scratchDir;
using test::writeFile;
using test::kApiFixture;
using test::kFixtureLines;

// The counts rest on three edge cases. A last line without a line end still counts, so "a\r\nb"
// holds 2 records. Blank lines count too, so "\n\n\n" holds 3. A CR LF pair ends one record, not
// two.
TEST(LineSnapshot, RecordsInTheFileAndWhatTheyMean) {
  const auto dir = scratchDir();
  const struct {
    std::string bytes;
    long records;
  } cases[] = {{"", 0}, {"a\r\n", 1}, {"a\r\nb", 2}, {"a\nb\n", 2}, {"\n\n\n", 3}};
  for (const auto& c : cases) {
    writeFile(dir / "kincs.csv", c.bytes);
    EXPECT_EQ(recordsInFile(dir / "kincs.csv"), c.records) << c.bytes;
  }
  // A file that is missing gives -1, which is kept apart from the 0 of an empty file. The warning
  // for -1 is empty, so a missing file is not reported as one with no records.
  EXPECT_EQ(recordsInFile(dir / "missing.csv"), -1);
  EXPECT_EQ(recordCountWarning(kRecordCount), "");
  EXPECT_EQ(recordCountWarning(-1), "");
  EXPECT_EQ(recordCountWarning(0), "kincs.csv holds no records");
  EXPECT_EQ(recordCountWarning(4248), "kincs.csv holds 4248 records, fewer than the 8479 the program reads");
  EXPECT_EQ(recordCountWarning(847900),
            "kincs.csv holds 847900 records; the first 8479 are read, as the program reads them");
}

TEST(LineSnapshot, TheBackgroundReaderSwapsInTheChangedFile) {
  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", kApiFixture);
  int seen = 0;
  // The file is polled every 10 ms, and the callback counts the snapshots handed over: one for the
  // first read and at least one more after the rewrite.
  LineSnapshotSource source(dir, LineSnapshotSource::Refresh::InBackground,
                            std::chrono::milliseconds(10), [&](const LineSnapshot&) { ++seen; });
  auto first = source.current();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->recordsInFile, 11);
  EXPECT_EQ(first->lines.size(), kFixtureLines.size());
  // Changed: requests go on with the old snapshot until the new one is whole.
  writeFile(dir / "kincs.csv", std::string(kApiFixture) + "NEW LINE,Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n");
  std::shared_ptr<const LineSnapshot> now = source.current();
  // The swap happens on the reader's own time, so the test polls for it, sleeping at most 1000
  // times 5 ms, about 5 seconds.
  for (int i = 0; i < 1000 && now->recordsInFile != 12; ++i) {
    // Until the swap, the very same object is handed out, compared by pointer. Anything else must
    // already hold all 12 records, so a half-read file would fail here.
    EXPECT_TRUE(now == first || now->recordsInFile == 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    now = source.current();
  }
  EXPECT_EQ(now->recordsInFile, 12);
  EXPECT_EQ(now->lines.size(), kFixtureLines.size() + 1);
  EXPECT_EQ(first->recordsInFile, 11);  // a snapshot never changes under its holder
  EXPECT_GE(seen, 2);
}

TEST(LineSnapshot, AnEmptyFileIsNoAnswerAndAShortOneSaysSo) {
  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", "");
  test::Services empty(dir);
  http::Response none = empty.get("/brapi/v2/germplasm");
  EXPECT_EQ(none.status, 503);
  EXPECT_NE(none.body->find("kincs.csv holds no records"), std::string::npos) << *none.body;
  EXPECT_EQ(empty.get("/export/lines.csv").status, 503);

  writeFile(dir / "kincs.csv", kApiFixture);
  // A second service is built over the rewritten file, so the check does not depend on when the
  // first one notices the change.
  test::Services shortFile(dir);
  const auto page = nlohmann::json::parse(*shortFile.get("/brapi/v2/germplasm?pageSize=2").body);
  ASSERT_EQ(page["metadata"]["status"].size(), 1u);
  EXPECT_EQ(page["metadata"]["status"][0]["messageType"], "WARNING");
  EXPECT_EQ(page["metadata"]["status"][0]["message"],
            "kincs.csv holds 11 records, fewer than the 8479 the program reads");
  // The total counts all lines served, not the 2 on this page.
  EXPECT_EQ(page["metadata"]["pagination"]["totalCount"], int(kFixtureLines.size()));
}

// The WARNINGs of a BrAPI answer's metadata.status.
std::vector<std::string> warningsOf(const http::Response& answer) {
  // The body must be JSON with a metadata.status list. Messages keep their order in the answer,
  // and other message types are left out.
  std::vector<std::string> out;
  const nlohmann::json page = nlohmann::json::parse(*answer.body);
  for (const auto& m : page["metadata"]["status"])
    if (m["messageType"] == "WARNING") out.push_back(m["message"]);
  return out;
}

TEST(LineSnapshot, AFileThatKeepsChangingIsAnsweredFromTheLastReadAndSaysSo) {
  // The time is one day plus 3723 seconds, which is 3600 + 120 + 3. The day is dropped and
  // 01:02:03 is left.
  EXPECT_EQ(changingWarning(std::chrono::system_clock::from_time_t(86400 + 3723)),
            "kincs.csv is changing; these answers come from the copy read at 01:02:03 UTC");

  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", kApiFixture);
  // The test makes the source itself to set a 20 ms poll.
  test::Services services(std::make_shared<LineSnapshotSource>(
      dir, LineSnapshotSource::Refresh::InBackground, std::chrono::milliseconds(20)));
  const std::string calm = *services.get("/brapi/v2/germplasm?pageSize=2").body;
  EXPECT_FALSE(services.source->changing());
  const std::regex changing("kincs\\.csv is changing; these answers come from the copy read at "
                            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] UTC");

  // Rewritten (a size of its own each time) faster than the reader polls: never read again.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop && i < 5000; ++i) {
      // Adding 0 to 6 spaces in turn gives each write a different size from the one before, even
      // where 6 is followed by 0.
      writeFile(dir / "kincs.csv", std::string(kApiFixture) + std::string(i % 7, ' '));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  bool warned = false;
  // These sleeps add up to about 4 seconds, while the writer's 5000 rounds sleep for at least 5,
  // so the file is still changing while the test waits for the warning.
  for (int i = 0; i < 400 && !warned; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const http::Response answer = services.get("/brapi/v2/germplasm?pageSize=2");
    ASSERT_EQ(answer.status, 200) << *answer.body;
    const auto warnings = warningsOf(answer);
    for (const std::string& w : warnings) warned = warned || std::regex_match(w, changing);
    if (warned) {
      EXPECT_EQ(warnings.size(), 2u);  // beside the file's record count
      // Without a tag, a client cannot have this passing answer confirmed later by a 304.
      EXPECT_TRUE(test::headerOf(answer, "ETag").empty());
    }
  }
  stop = true;
  // The writer must be finished before the settled file is written, or a late round could
  // overwrite it.
  writer.join();
  EXPECT_TRUE(warned) << "no answer said the file is changing";

  // Settled: read again, and the answers stop saying so.
  writeFile(dir / "kincs.csv", kApiFixture);
  bool settled = false;
  for (int i = 0; i < 400 && !settled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settled = !services.source->changing();
  }
  ASSERT_TRUE(settled);
  const http::Response after = services.get("/brapi/v2/germplasm?pageSize=2");
  for (const std::string& w : warningsOf(after)) EXPECT_FALSE(std::regex_match(w, changing)) << w;
  // The file has its first bytes again, so the whole body must match the one taken before the
  // writer started, with no trace of the changing warning.
  EXPECT_EQ(*after.body, calm);
}

}  // namespace
}  // namespace ventrask
