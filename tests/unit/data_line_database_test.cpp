#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "data/block_reader.h"
#include "data/line_database.h"
#include "scenario/harness.h"

namespace ventrask {
namespace {

using test::TempDir;

// One well-formed record line: name, origin, six alleles, count, seven refs, rmax, ext.
std::string line(const std::string& name, const std::string& tail = "") {
  return name + ",Hungary,a,b,c,d,e,f,2,77,35,0,0,0,0,0,412.5,20.5" + tail + "\r\n";
}

// The records of one pass, each kept as a copy: a record read lasts only until the next read.
class ReadBack {
 public:
  explicit ReadBack(std::vector<LineRecordCopy> copies) : copies_(std::move(copies)) {}
  LineRecord operator[](std::size_t i) const& { return copies_.at(i); }
  LineRecord operator[](std::size_t i) const&& = delete;

 private:
  std::vector<LineRecordCopy> copies_;
};

ReadBack readAll(const std::string& bytes, int count) {
  TempDir dir;
  dir.write("kincs.csv", bytes);
  LineDatabase db(dir.path() / "kincs.csv");
  std::vector<LineRecordCopy> records(static_cast<std::size_t>(count));
  LineRecord r;
  db.open();
  for (LineRecordCopy& copy : records) {
    db.next(r);
    copy.assign(r);
  }
  db.close();
  return ReadBack(std::move(records));
}

bool isEmpty(const LineRecord& r) {
  for (int locus = 1; locus <= 6; ++locus)
    if (!r.alleles[locus].empty()) return false;
  for (int slot = 1; slot <= 7; ++slot)
    if (r.sourceRef(slot) != 0) return false;
  return r.name.empty() && r.origin.empty() && r.sourceCount() == 0 && r.rmax() == 0 &&
         r.ext() == 0;
}

TEST(LineDatabase, ReadsTheEighteenFieldsInOrder) {
  const ReadBack read = readAll(line("ABBONDANZA"), 1);
    const LineRecord r = read[0];
  EXPECT_EQ(r.name, "ABBONDANZA");
  EXPECT_EQ(r.origin, "Hungary");
  const char* codes[] = {"", "a", "b", "c", "d", "e", "f"};
  for (int locus = 1; locus <= 6; ++locus) EXPECT_EQ(r.alleles[locus], codes[locus]);
  EXPECT_EQ(r.sourceCount(), 2);
  EXPECT_EQ(r.sourceRef(1), 77);
  EXPECT_EQ(r.sourceRef(2), 35);
  EXPECT_EQ(r.sourceRef(7), 0);
  EXPECT_EQ(r.rmax(), 412.5f);
  EXPECT_EQ(r.ext(), 20.5f);
}

// Cases on the first record's text fields.
TEST(LineDatabase, TextFieldRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string name, origin, gluA1;
  } cases[] = {
      {"quoted comma", "\"KRAKA, SEL. 2\",Italy,a\r\n", "KRAKA, SEL. 2", "Italy", "a"},
      {"leading blanks go, trailing stay", "   ABC  ,  Italy ,a\r\n", "ABC  ", "Italy ", "a"},
      {"quote keeps CR LF", "\"A\r\nB\",Italy,a\r\n", "A\r\nB", "Italy", "a"},
      {"no escape for a quote", "\"A\"\"B\",Italy,a\r\n", "A", "B", "Italy"},
      {"blanks after the closing quote", "\"A\"  \t ,Italy,a\r\n", "A", "Italy", "a"},
      {"text after the closing quote", "\"AB\"CD,Italy\r\n", "AB", "CD", "Italy"},
      {"quote inside a plain field", "A\"B,Italy,a\r\n", "A\"B", "Italy", "a"},
      {"tabs and LFs dropped", "A\tB\nC,Ita\tly,a\r\n", "ABC", "Italy", "a"},
      {"other control bytes stay", "A\x01\x7f\xe9,Italy,a\r\n", "A\x01\x7f\xe9", "Italy", "a"},
      {"CR alone ends a line", "A,Italy,a\rB", "A", "Italy", "a"},
      {"LF alone separates nothing", "A\nB,Italy,a", "AB", "Italy", "a"},
      {"empty line is one empty field", "\r\nA,Italy", "", "A", "Italy"},
      {"empty fields", ",,a\r\n", "", "", "a"},
      {"slash alternatives are one text", "A,Italy,a/b/c,x\r\n", "A", "Italy", "a/b/c"},
      {"unterminated quote runs to the end", "\"A,Italy,a", "A,Italy,a", "", ""},
      {"Ctrl-Z inside a quote is text", "\"A\x1a\",Italy,a\r\n", "A\x1a", "Italy", "a"},
      {"Ctrl-Z ends the data",
       "A,It\x1a"
       "aly,a\r\n",
       "A", "It", ""},
      {"Ctrl-Z at the start",
       "\x1a"
       "A,Italy",
       "", "", ""},
  };
  for (const Case& c : cases) {
    const ReadBack read = readAll(c.bytes, 1);
    const LineRecord r = read[0];
    EXPECT_EQ(r.name, c.name) << c.what;
    EXPECT_EQ(r.origin, c.origin) << c.what;
    EXPECT_EQ(r.alleles[1], c.gluA1) << c.what;
  }
}

// Cases on the numeric fields: the bytes stand in place of fields 9 onwards.
TEST(LineDatabase, NumericFieldRules) {
  struct Case {
    const char* what;
    std::string numbers;
    int count, ref1, ref2;
    float rmax = 0, ext = 0;
  } cases[] = {
      {"plain", "3,10,20,0,0,0,0,0,1.5,2.5", 3, 10, 20, 1.5f, 2.5f},
      {"blanks around", "  3  ,  10 ,20", 3, 10, 20},
      {"blank splits two numbers", "3 10,20", 3, 10, 20},
      {"tabs and LFs dropped", "1\t2,3\n4,5", 7, 34, 5},
      {"halves to even", "2.5,3.5,-2.5", 2, 4, -2},
      {"saturated to 16 bits", "1,99999,-99999", 1, 32767, -32768},
      {"count above seven", "9,1,2", 7, 1, 2},
      {"negative count", "-3,1,2", 0, 1, 2},
      {"not a number", "x,1e2,.5", 0, 100, 0},
      {"number then text", "4abc,5", 4, 5, 0},
      {"exponent", "2e1,1.5e1", 7, 15, 0},
      {"single precision", "0,0,0,0,0,0,0,0,0.1,1e39", 0, 0, 0, 0.1f, 3.40282347e38f},
      {"256th byte begins the next field", std::string(254, '0') + "35,6", 3, 5, 6},
      {"255 bytes are one field", std::string(254, '0') + "3,5,6", 3, 5, 6},
      {"quote is not special here", "\"3\",4", 0, 4, 0},
      {"data ends inside", "2,5", 2, 5, 0},
      {"leading zeros, five and six digits", "00002,32768,123456", 2, 32767, 32767},
      {"sign and point are not plain digits", "+2,-7,12.", 2, -7, 12},
      {"digits ended by CR then the next record", "1\r\n", 1, 0, 0},
      {"digits ended by Ctrl-Z", "1,5\x1a,7", 1, 5, 0},
  };
  for (const Case& c : cases) {
    const ReadBack read = readAll("N,O,a,b,c,d,e,f," + c.numbers, 1);
    const LineRecord r = read[0];
    EXPECT_EQ(r.sourceCount(), c.count) << c.what;
    EXPECT_EQ(r.sourceRef(1), c.ref1) << c.what;
    EXPECT_EQ(r.sourceRef(2), c.ref2) << c.what;
    EXPECT_EQ(r.rmax(), c.rmax) << c.what;
    EXPECT_EQ(r.ext(), c.ext) << c.what;
  }
}

// A whole record ended by CR LF is read the same as the same bytes where the data ends
// (which leaves the record to the field-by-field rules), for records of plain fields and for
// ones that just miss being plain.
TEST(LineDatabase, WholeRecordsReadAsFieldByField) {
  const std::string alleles = ",Hungary,a,b,c,d,e,f,";
  const std::string cases[] = {
      "ABBONDANZA" + alleles + "2,77,35,0,0,0,0,0,412.5,20.5",
      "  LEAD BLANKS  " + alleles + "1,5,0,0,0,0,0,0,1.0,2",
      "   " + alleles + "0,0,0,0,0,0,0,0,0,0",
      "N" + alleles + "7,99999,00001,12,0,0,0,65535,5.,.5",
      "N" + alleles + "7,123456,1,2,3,4,5,6,7,8",
      "N" + alleles + "1,2,3,4,5,6,7,8,123456789012345,1234567890.12345",
      "N" + alleles + "1,2,3,4,5,6,7,8,1234567890123456,0.1",
      "N" + alleles + "1,2,3,4,5,6,7,8,1.2.3,1e3",
      "N" + alleles + "1 ,2,3,4,5,6,7,8,9,10",
      "N" + alleles + "1,2,3,4,5,6,7,8,9,10 ",
      "N" + alleles + "-1,+2,3,4,5,6,7,8,-9,10",
      "N" + alleles + "1,2,3,4,5,6,7,8,.,10",
      "N" + alleles + "1,2,3,4,5,6,7,8,9,10,11",
      "N" + alleles + "1,2,3,4,5,6,7,8,9",
      "\"N\"" + alleles + "1,2,3,4,5,6,7,8,9,10",
      "N" + alleles + "1,2,3\t,4,5,6,7,8,9,10",
      "N\x01" + alleles + "1,2,3,4,5,6,7,8,9,10",
      "N" + alleles + "1,2,3,4,5,6,7,8,9,1\x7f"
                           "0",
      "N A, B" + alleles + "1,2,3,4,5,6,7,8,9,10",
      "N" + alleles + "1,2,3,4 5,6,7,8,9,10",
      "N" + alleles + ",,,,,,,,,",
  };
  auto same = [](const LineRecord& a, const LineRecord& b) {
    for (int slot = 1; slot <= kRecordSourceSlots; ++slot)
      if (a.sourceRef(slot) != b.sourceRef(slot)) return false;
    return a.name == b.name && a.origin == b.origin && a.alleles == b.alleles &&
           a.sourceCount() == b.sourceCount() && a.rmax() == b.rmax() && a.ext() == b.ext();
  };
  // Each case also with a longer name, so that its line end falls in the first or the second
  // 64 bytes or beyond, and followed by enough records that all of it is at hand.
  const std::string more = line("NEXT") + line("NEXT") + line("NEXT") + line("NEXT");
  for (const std::string& shortCase : cases) {
    for (std::size_t longer : {0, 20, 40, 70, 100, 140}) {
      const std::string c = std::string(longer, 'P') + shortCase;
      const auto whole = readAll(c + "\r\n" + c + "\r\n" + more, 2);
      const auto cut = readAll(c, 1);
      EXPECT_TRUE(same(whole[0], cut[0])) << c;
      // A record of more or fewer than eighteen fields shifts the ones after it.
      if (std::count(c.begin(), c.end(), ',') == 17) {
        EXPECT_TRUE(same(whole[1], cut[0])) << c << " (second record)";
      }
    }
  }
}

// A record read views the reader's buffer until the next read; a LineRecordCopy keeps it
// through any number of reads, copies and moves, and close() leaves the last record valid
// even when the buffer grew far for it.
TEST(LineDatabase, RecordsLastUntilTheNextReadAndCopiesForever) {
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes += line("R" + std::to_string(i));
  // The buffer grows far for this record, and the one after it is read in place there.
  const std::string huge(400000, 'H');
  bytes += line(huge) + line("AFTER HUGE");
  TempDir dir;
  dir.write("kincs.csv", bytes);
  LineDatabase db(dir.path() / "kincs.csv");
  LineRecord r;
  LineRecordCopy first, viaAssign;
  db.open();
  db.next(r);
  first.assign(r);
  viaAssign.assign(first);
  viaAssign.assign(viaAssign);  // from a view of itself
  for (int i = 2; i <= 4001; ++i) db.next(r);
  EXPECT_EQ(r.name, huge);
  db.next(r);
  db.close();
  EXPECT_EQ(r.name, "AFTER HUGE");  // after close, until the next open
  EXPECT_EQ(r.rmax(), 412.5f);

  LineRecordCopy copied = first;
  LineRecordCopy moved = std::move(copied);
  for (const LineRecordCopy* c : {&first, &viaAssign, &moved}) {
    const LineRecord kept = *c;
    EXPECT_EQ(kept.name, "R0");
    EXPECT_EQ(kept.origin, "Hungary");
    EXPECT_EQ(kept.alleles[6], "f");
    EXPECT_EQ(kept.sourceCount(), 2);
    EXPECT_EQ(kept.sourceRef(2), 35);
    EXPECT_EQ(kept.sourceRef(0), 0);
    EXPECT_EQ(kept.sourceRef(8), 0);
    EXPECT_EQ(kept.ext(), 20.5f);
  }
  const LineRecordCopy none;
  EXPECT_TRUE(isEmpty(none));
}

TEST(LineDatabase, LfOnlyLineEndsShiftTheRecords) {
  std::string bytes =
      "A,Hungary,a,b,c,d,e,f,1,77,0,0,0,0,0,0,400.5,20.5\n"
      "B,Italy,a,b,c,d,e,f,1,77,0,0,0,0,0,0,300.5,10.5\n";
  auto r = readAll(bytes, 2);
  EXPECT_EQ(r[0].ext(), 20.5f);  // "20.5" and "B" run together: the number is read
  EXPECT_EQ(r[1].name, "Italy");
  EXPECT_EQ(r[1].origin, "a");
}

TEST(LineDatabase, RecordAcrossTwoLinesAndExtraField) {
  // A record with one field too many shifts the next one by a field.
  std::string bytes = "A,Hungary,a,b,c,d,e,f,1,77,0,0,0,0,0,0,400.5,20.5,EXTRA\r\n" + line("B");
  auto r = readAll(bytes, 2);
  EXPECT_EQ(r[1].name, "EXTRA");
  EXPECT_EQ(r[1].origin, "B");
}

TEST(LineDatabase, ShortFileGivesEmptyRecordsForEveryPosition) {
  std::string bytes;
  for (int i = 1; i <= 100; ++i) bytes += line("NAME" + std::to_string(1000 + i));
  TempDir dir;
  dir.write("kincs.csv", bytes);
  LineDatabase db(dir.path() / "kincs.csv");
  LineRecord r;
  int named = 0, empty = 0;
  db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    db.next(r);
    if (position <= 100) {
      EXPECT_EQ(r.name, "NAME" + std::to_string(1000 + position));
      ++named;
    } else {
      EXPECT_TRUE(isEmpty(r)) << position;
      ++empty;
    }
  }
  db.close();
  EXPECT_EQ(named, 100);
  EXPECT_EQ(empty, kRecordCount - 100);
}

TEST(LineDatabase, FetchReadsByPosition) {
  std::string bytes;
  for (int i = 1; i <= kRecordCount + 1; ++i) bytes += line('N' + std::to_string(i));
  TempDir dir;
  dir.write("kincs.csv", bytes);
  LineDatabase db(dir.path() / "kincs.csv");
  LineRecord r;
  db.fetch(3, r);
  EXPECT_EQ(r.name, "N3");
  db.fetch(0, r);
  EXPECT_EQ(r.name, "N3");
  db.fetch(-5, r);
  EXPECT_EQ(r.name, "N3");
  db.fetch(kRecordCount, r);
  EXPECT_EQ(r.name, "N" + std::to_string(kRecordCount));
  // Records after RecordCount are never read, in a fetch or in a pass.
  db.fetch(kRecordCount + 1, r);
  EXPECT_TRUE(isEmpty(r));
  db.fetch(30000, r);
  EXPECT_TRUE(isEmpty(r));
  db.open();
  for (int i = 1; i <= kRecordCount + 1; ++i) db.next(r);
  db.close();
  EXPECT_TRUE(isEmpty(r));
}

TEST(LineDatabase, EveryPassStartsAtTheFirstRecordAndKeepsNothing) {
  TempDir dir;
  dir.write("kincs.csv", line("FIRST") + line("SECOND"));
  LineDatabase db(dir.path() / "kincs.csv");
  LineRecord r;
  db.open();
  db.next(r);
  db.open();  // a new pass restarts
  db.next(r);
  EXPECT_EQ(r.name, "FIRST");
  db.close();
  dir.write("kincs.csv", line("CHANGED"));
  db.fetch(1, r);
  EXPECT_EQ(r.name, "CHANGED");
  db.next(r);  // not open: empty
  EXPECT_TRUE(isEmpty(r));
}

TEST(LineDatabase, MissingFileReadsAsEmpty) {
  TempDir dir;
  LineDatabase db(dir.path() / "kincs.csv");
  LineRecord r;
  r.name = "OLD";
  db.fetch(1, r);
  EXPECT_TRUE(isEmpty(r));
  LineDatabase folder(dir.path());  // a folder in place of the file
  r.name = "OLD";
  folder.fetch(5, r);
  EXPECT_TRUE(isEmpty(r));
}

// Records are brought in block by block: every record must read as from one buffer, wherever
// a block ends (inside a name, a number, a CR LF, a quoted field) and however long a record
// is (a name longer than several blocks).
TEST(LineDatabase, RecordsReadTheSameWhereverABlockEnds) {
  std::string bytes;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    std::string name = 'N' + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    if (i == 1500) name = std::string(300000, 'Q');
    names.push_back(name);
    bytes += i % 3 == 0 ? "\"" + name + "\"" + line("") : line(name);
  }
  const ReadBack records = readAll(bytes, 3000);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(records[i].name, names[i]);
    ASSERT_EQ(records[i].origin, "Hungary");
    ASSERT_EQ(records[i].alleles[6], "f");
    ASSERT_EQ(records[i].sourceRef(2), 35);
    ASSERT_FLOAT_EQ(records[i].ext(), 20.5f);
  }
}

TEST(LineDatabase, ARecordWhoseLineEndSpansTwoBlocks) {
  // The second record's CR is the last byte of the first block and its LF the first byte of
  // the next: the third record still starts after the LF.
  const std::string first = line("FIRST");
  const std::size_t tail = line("").size();
  const std::string name(BlockReader::kBlockSize - first.size() - tail + 1, 'S');
  const std::string bytes = first + line(name) + line("THIRD");
  ASSERT_EQ(bytes[BlockReader::kBlockSize - 1], '\r');
  const auto r = readAll(bytes, 3);
  EXPECT_EQ(r[1].name, name);
  EXPECT_EQ(r[2].name, "THIRD");
  EXPECT_FLOAT_EQ(r[2].ext(), 20.5f);
}

// Bytes the kernel has handed to this process so far (rchar of /proc/self/io).
long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

TEST(LineDatabase, APassReadsOnlyAsFarAsTheRecordsItNeeds) {
  if (bytesRead() < 0) GTEST_SKIP() << "no /proc/self/io";
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < kRecordCount; ++i) bytes += line('R' + std::to_string(i));
  const std::size_t recordBytes = bytes.size();
  bytes += std::string(32u << 20, 'T');  // never read: it lies past the last record
  dir.write("kincs.csv", bytes);
  LineDatabase db(dir.path() / "kincs.csv");
  LineRecord r;
  const long long before = bytesRead();
  db.fetch(kRecordCount, r);
  const long long read = bytesRead() - before;
  EXPECT_EQ(r.name, "R" + std::to_string(kRecordCount - 1));
  EXPECT_LT(read, static_cast<long long>(recordBytes + (1u << 20)));
}

// A FIFO would block open() until a writer comes; a device or a folder is no data file.
TEST(LineDatabase, SpecialFilesReadAsEmptyWithoutBlocking) {
  TempDir dir;
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(file.string());
    auto pass = std::async(std::launch::async, [file] {
      LineDatabase db(file);
      LineRecord r;
      r.name = "OLD";
      db.fetch(3, r);
      return isEmpty(r);
    });
    if (pass.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Free the blocked open so the test can end, then fail.
      const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      pass.wait();
      ::close(writer);
      FAIL() << "the pass blocked";
    }
    EXPECT_TRUE(pass.get());
  }
}

}  // namespace
}  // namespace ventrask
