/*
 * Tests the checking of the line database and the about text, from the splitting into lines and
 * records up to a whole run with its report and exit status. Most tests start from records or rows
 * that give no finding, spoil one thing, write the bytes to a scratch folder and compare the line
 * and message that come back. checkDatabase and checkAbout put a single file through reading and
 * its checker, while runIn checks a folder that should hold both files. A database of a few
 * records also gets a finding for its record count, which besidesCount takes out. Messages are
 * mostly compared word for word, so a new wording must be carried over here.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "about_text_check.h"
#include "data/about_text.h"
#include "data/line_database.h"
#include "data/numeric_value.h"
#include "data_check.h"
#include "line_database_check.h"
#include "line_index.h"
#include "record_spans.h"
#include "scratch_dir.h"

namespace ventrask {
namespace {

using test::scratchDir;
using test::writeFile;

// A record the checker finds nothing in, with its line end.
std::string good(const std::string& name, const std::string& end = "\r\n") {
  // The 18 fields are the name, the origin, six alleles, the source count, seven source slots,
  // rmax and ext. The count of 2 makes the first two slots, 1 and 35, the ones in use. The name
  // goes in unquoted, so a comma in it adds a field, which one of the fault cases relies on.
  return name + ",Hungary,a,b,d,a,b,a,2,1,35,0,0,0,0,0,11.5,3.2" + end;
}

// A file of exactly RecordCount good records with ordered, distinct names.
std::string fullFile(int records = kRecordCount) {
  std::string bytes;
  char name[16];
  for (int i = 1; i <= records; ++i) {
    // Padding to five digits makes alphabetical order the same as numeric order; without it L10
    // would sort before L2 and the file would get findings for its order.
    std::snprintf(name, sizeof name, "L%05d", i);
    bytes += good(name);
  }
  return bytes;
}

std::string goodAboutText() {
  // This first row is 12 bytes long with its line end, and LayoutCodesAndSizes cuts off exactly
  // that many to put another row in its place. Change both together.
  std::string bytes = "2,16,Title\r\n";
  for (int r = 2; r <= kAboutRowsRead; ++r) bytes += "1,10,Row " + std::to_string(r) + "\r\n";
  return bytes;
}

// Goes the way of a real check, from bytes on disk through readCheckedPart to checkLineDatabase,
// with the reference data loaded first because origins, alleles and source numbers are looked up
// in it.
Findings checkDatabase(const std::string& bytes) {
  const auto file = scratchDir() / "kincs.csv";
  writeFile(file, bytes);
  ReferenceData refs;
  refs.load();
  CheckedPart part;
  std::string error;
  // EXPECT, because ASSERT returns without a value and does not compile in a function that returns
  // one. A failed read is therefore recorded and the check still runs on the part.
  EXPECT_TRUE(readCheckedPart(file, kLineDatabaseFields, part, error)) << error;
  return checkLineDatabase(file, part, refs).findings;
}

// Turns findings into one text, a line for each as "3: message", so that a comparison covers
// number, order and wording at once and a failure prints them all. No findings give an empty
// string.
std::string listed(const Findings& findings) {
  std::string text;
  for (const Finding& f : findings) text += std::to_string(f.line) + ": " + f.message + "\n";
  return text;
}

// Findings other than the short file's record count, which every small file has.
Findings besidesCount(const Findings& findings) {
  Findings rest;
  for (const Finding& f : findings) {
    // The finding is known by its words alone; if that message changes, this phrase must follow or
    // the tests on small files will see one finding too many.
    if (f.message.find("the file holds") == std::string::npos) rest.push_back(f);
  }
  return rest;
}

TEST(CheckLineDatabase, FullFileOfGoodRecordsIsClean) {
  EXPECT_EQ(listed(checkDatabase(fullFile())), "");
}

// Nothing past the last record the browser reads is parsed: one finding says where it
// starts and how many lines follow, whatever they hold.
TEST(CheckLineDatabase, RecordsPastRecordCountAreOneFindingWithTheLinesNeverRead) {
  // The lines field is the count the message must give. A last piece without a line end counts as
  // a line, and a CR LF pair counts once. The open quote and the Ctrl-Z would change how records
  // are parsed, yet here they leave the count at plain lines: 2 in both cases.
  struct Case {
    const char* what;
    std::string tail;
    long long lines;
  } cases[] = {
      {"two more records", good("M") + good("N"), 2},
      {"a last line without its end", good("M") + "X,Y", 2},
      {"empty lines", std::string(2000, '\r'), 2000},
      {"CR LF empty lines", [] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += "\r\n";
         return s;
       }(), 3000},
      {"a quote that never closes", "\"open\r\n" + good("M"), 2},
      {"a Ctrl-Z", good("M") + "\x1a" + good("N"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Findings findings = checkDatabase(fullFile() + c.tail);
    // Stops the test before findings[0] is read from an empty list.
    ASSERT_EQ(findings.size(), 1u) << listed(findings);
    EXPECT_EQ(findings[0].line, kRecordCount + 1);
    EXPECT_EQ(findings[0].message, "the browser reads 8479 records and stops here: record 8480 "
                                   "and the rest of the file (" +
                                       std::to_string(c.lines) + " lines) are never read");
  }
}

TEST(CheckLineDatabase, ShortFileIsReportedAfterItsLastRecord) {
  const Findings findings = checkDatabase(good("A") + good("B"));
  ASSERT_EQ(findings.size(), 1u) << listed(findings);
  EXPECT_EQ(findings[0].line, 3);
  EXPECT_EQ(findings[0].message,
            "the file holds 2 records, not 8479: records 3 to 8479 read as empty");
}

// One fault each: the line it is reported on and the words that name it.
TEST(CheckLineDatabase, EachFaultIsReportedOnItsLine) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
    // The text must match in full, with its counts: the 49 bytes after the Ctrl-Z are good("B")
    // with its CR LF. File bytes are Windows-1252 but messages are UTF-8, so \xC1 is expected as
    // Á. The D of that name is written \x44 because a plain D after \xC1 would be read as one more
    // hex digit.
    std::string message;
  } cases[] = {
      {"CR alone ends a line",
       good("A", "\r") + good("B", "\r") + "C,Hungry,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r", 3,
       "origin \"Hungry\" is not in the country list (nearest: \"Hungary\")"},
      {"a quoted name's line end counts",
       "\"TWO\r\nLINES\",Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n" + good("ZED") +
           "ZZ,Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,x,0\r\n",
       4, "rmax \"x\" is not a number: the browser shows it as not available"},
      {"an empty line", good("A") + "\r\n" + good("B"), 2, "1 field on this line, not 18"},
      {"the record an empty line shifts", good("A") + "\r\n" + good("B") + good("C"), 3,
       "record 3 starts at field 18 of this line, not at the start of a line: it and the 1 record "
       "after it read shifted fields (their contents are not checked)"},
      {"an unquoted comma in a name", good("A") + good("B, C"), 2,
       "19 fields on this line, not 18"},
      {"a Ctrl-Z before the end", good("A") + "\x1a" + good("B"), 2,
       "a Ctrl-Z ends the data here: the 49 bytes after it are never read"},
      {"a code of another locus", "A,Hungary,a,N-12,d,a,b,N-12,0,0,0,0,0,0,0,0,0,0\r\n", 1,
       "Glu-D3 allele \"N-12\" is not in the Glu-D3 catalogue"},
      {"a trailing slash", "A,Hungary,a,b/,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n", 1,
       "Glu-B1 alternative \"\" of \"b/\" is not in the Glu-B1 catalogue"},
      {"a negative source count", "A,Hungary,a,b,d,a,b,a,-1,0,0,0,0,0,0,0,0,0\r\n", 1,
       "sourceCount -1 is outside 0 to 7"},
      {"a source count in words", "A,Hungary,a,b,d,a,b,a,two,1,35,0,0,0,0,0,0,0\r\n", 1,
       "sourceCount \"two\" is not a number"},
      {"a missing reference", "A,Hungary,a,b,d,a,b,a,2,1,36,0,0,0,0,0,0,0\r\n", 1,
       "source 2 of 2, number 36, has no bibliography entry"},
      {"a name in Windows-1252", good("B") + good("\xC1RP\xC1\x44") + good("\xC1RP\xC1\x44"), 3,
       "duplicate name \"ÁRPÁD\": record 2 (line 2) has it too"},
      {"a control byte in a name", good("B") + good("A\x01"), 2,
       "name \"A\\x01\" is out of alphabetical order: it comes after \"B\" (record 1)"},
  };
  for (const Case& c : cases) {
    const Findings findings = besidesCount(checkDatabase(c.bytes));
    bool found = false;
    // The expected finding need only be among those reported, since one fault can cause several:
    // an empty line is reported itself and also shifts the records after it.
    for (const Finding& f : findings) found |= f.line == c.line && f.message == c.message;
    EXPECT_TRUE(found) << c.what << ": expected " << c.line << ": " << c.message << "\ngot:\n"
                       << listed(findings);
  }
}

// Guards against findings on input that is unusual but allowed. The last case has a source count
// of 1, so 999, x and the blank in the later slots are not looked up or read as numbers; the fault
// cases show that a used slot with an unknown number is reported.
TEST(CheckLineDatabase, WellFormedVariantsGiveNoFinding) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a Ctrl-Z as the last byte", good("A") + "\x1a"},
      {"no line end after the last record", good("A", "")},
      {"leading blanks before the name", "   " + good("A")},
      {"blanks before a comma after a number", "A,Hungary,a,b,d,a,b,a,0 ,0,0,0,0,0,0,0,0,0\r\n"},
      {"durum: absent loci", "A,Hungary,a,b,-,a,b,-,0,0,0,0,0,0,0,0,0,0\r\n"},
      {"alleles not determined", "A,Hungary,,b,d,,,a,0,0,0,0,0,0,0,0,0,0\r\n"},
      {"five alternatives", "A,Hungary,a,b/c/d/e/f,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"},
      {"numbers of every form", "A,Hungary,a,b,d,a,b,a,+1,35,0,0,0,0,0,0,1e2,.5\r\n"},
      {"a quoted name with a comma", "\"A, SEL\",Hungary,a,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"},
      {"unused source slots that name nothing", "A,Hungary,a,b,d,a,b,a,1,1,999,x,,0,0,0,0,0\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listed(besidesCount(checkDatabase(c.bytes))), "") << c.what;
  }
}

TEST(CheckLineDatabase, LfOnlyLinesAreOneFindingAndTheirRecordsAreNotChecked) {
  const Findings findings =
      besidesCount(checkDatabase(good("A", "\n") + good("B", "\n") + good("C", "\n")));
  EXPECT_EQ(listed(findings),
            "1: this line and the 2 lines after it end with a LF alone (no CR): the reader does "
            "not see the line end and runs on into the next line\n"
            "2: record 2 starts at field 2 of this line, not at the start of a line: it and the 1 "
            "record after it read shifted fields (their contents are not checked)\n");
}

// Case must not count as a difference: FRANCE is then an exact match, and "Czech republik" is one
// letter away from its country. The names come back in the spelling of the list.
TEST(CheckLineDatabase, NearestCountryIgnoresCase) {
  ReferenceData refs;
  refs.load();
  EXPECT_EQ(nearestCountry("Hungry", refs), "Hungary");
  EXPECT_EQ(nearestCountry("U.S.A", refs), "U.S.A.");
  EXPECT_EQ(nearestCountry("FRANCE", refs), "France");
  EXPECT_EQ(nearestCountry("Czech republik", refs), "Czech Republic");
}

// The spans the checker reports from are the records LineDatabase reads.
TEST(CheckRecordSpans, AgreeWithLineDatabase) {
  // Mixes what could make two readers disagree: a quoted comma and line end, a LF alone, a CR
  // alone, a record with too few fields, text in place of numbers, and a Ctrl-Z with a record
  // behind it.
  const std::string bytes = good("A") + "\"B, \r\nC\",Italy,a,b,d,a,b,a,1,35,x,0,0,0,0,0,7 8,9\n" +
                            good("D", "\r") + "   E,,,,\r\n" + good("F") + "\x1a" + good("G");
  const auto file = scratchDir() / "kincs.csv";
  writeFile(file, bytes);
  // 8 text fields and then 10 numbers make one record. Among the numbers, index 0 is the source
  // count, 1 to 7 are the source slots, 8 is rmax and 9 is ext.
  const std::vector<RecordSpan> spans = readRecordSpans(bytes, 8, 10, kRecordCount);
  LineDatabase db(file);
  LineRecord record;
  db.open();
  for (const RecordSpan& span : spans) {
    // One next() for each span keeps the two in step; the comparison is by position, so an extra
    // or missing call would set every later record against the wrong span.
    db.next(record);
    EXPECT_EQ(record.sourceCount(), toInt16(numericValue(span.numberTexts[0])));
    for (int slot = 1; slot <= 7; ++slot) {
      EXPECT_EQ(record.sourceRef(slot), toInt16(numericValue(span.numberTexts[slot])));
    }
    // The parsed value is narrowed to float before the exact comparison, as a double such as 3.2
    // differs from its float.
    EXPECT_EQ(record.rmax(), static_cast<float>(numericValue(span.numberTexts[8])));
    EXPECT_EQ(record.ext(), static_cast<float>(numericValue(span.numberTexts[9])));
  }
  // One read beyond the last span must find nothing, which catches spans that stop too early.
  db.next(record);
  EXPECT_TRUE(record.name.empty()) << "the reader found a record the spans did not";
  db.close();
}

TEST(CheckLineIndex, CountsEveryKindOfLineEnd) {
  const LineIndex lines("a\r\nb\rc\nd\n\re");
  EXPECT_EQ(lines.lineOf(0), 1);
  EXPECT_EQ(lines.lineOf(3), 2);
  EXPECT_EQ(lines.lineOf(5), 3);
  EXPECT_EQ(lines.lineOf(7), 4);
  EXPECT_EQ(lines.lineOf(10), 6);
}

Findings checkAbout(const std::string& bytes) {
  const auto file = scratchDir() / "glu.txt";
  writeFile(file, bytes);
  CheckedPart part;
  std::string error;
  EXPECT_TRUE(readCheckedPart(file, kAboutTextFields, part, error)) << error;
  return checkAboutText(file, part).findings;
}

TEST(CheckAboutText, LayoutCodesAndSizes) {
  std::string bytes = goodAboutText();
  EXPECT_EQ(listed(checkAbout(bytes)), "");
  bytes += "1,10,One row too many\r\n";
  const std::string extra = listed(checkAbout(bytes));
  EXPECT_EQ(extra,
            "108: the browser reads 107 rows and stops here: row 108 and the rest of the file "
            "(1 line) are never read\n");

  struct Case {
    std::string row;
    std::string message;  // empty: no finding
  } cases[] = {
      {"A01500300,12,placed", ""},
      {"B00000000,,placed", ""},
      {"2.0,16,heading", ""},
      {",,running", ""},
      {"A0150,12,short",
       "layout code \"A0150\" does not parse: A takes two 4-digit numbers, y then x (for example "
       "A01500300)"},
      {"B0150030x,12,letter",
       "layout code \"B0150030x\" does not parse: B takes two 4-digit numbers, y then x (for "
       "example B01500300)"},
      {"a01500300,12,lower case",
       "layout code \"a01500300\" does not parse (2, A or B with y and x in four digits each, or "
       "a number): the row is drawn as running text"},
      {"2x,16,heading anyway",
       "layout code \"2x\" does not parse (2, A or B with y and x in four digits each, or a "
       "number): the row is drawn as the heading"},
      {"1,big,size", "point size \"big\" is not a number: the row is drawn at 10 points"},
  };
  for (const Case& c : cases) {
    const std::string file = c.row + "\r\n" + goodAboutText().substr(12);
    const std::string expected = c.message.empty() ? "" : "1: " + c.message + "\n";
    EXPECT_EQ(listed(checkAbout(file)), expected) << c.row;
  }
}

// Status is 0 for no findings, 1 for findings and 2 when a file cannot be read or the report
// cannot be written.
struct CheckRun {
  int status = 0;
  std::string out, err;
};

CheckRun runIn(const std::filesystem::path& dir) {
  std::ostringstream out, err;
  CheckRun run;
  run.status = runCheck(dir, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The steps build on one folder and their order matters: both files good, then a database with one
// record too many, then no about text, then a folder under its name.
TEST(CheckRun, ExitStatusAndSummary) {
  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", fullFile());
  writeFile(dir / "glu.txt", goodAboutText());
  CheckRun clean = runIn(dir);
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "checked " + (dir / "kincs.csv").string() + " (8479 records) and " +
                           (dir / "glu.txt").string() + " (107 rows): clean\n");

  writeFile(dir / "kincs.csv", fullFile() + good("M"));
  CheckRun findings = runIn(dir);
  EXPECT_EQ(findings.status, 1);
  EXPECT_NE(findings.out.find("kincs.csv:8480: the browser reads 8479 records and stops here"),
            std::string::npos)
      << findings.out;
  EXPECT_NE(findings.out.find("): 1 finding\n"), std::string::npos) << findings.out;

  std::filesystem::remove(dir / "glu.txt");
  CheckRun unreadable = runIn(dir);
  EXPECT_EQ(unreadable.status, 2);
  // The database still has its extra record at this point, so an unreadable file outranks
  // findings: status 2, and nothing of a partial report is printed.
  EXPECT_EQ(unreadable.out, "");
  EXPECT_NE(unreadable.err.find("cannot read " + (dir / "glu.txt").string()), std::string::npos);

  std::filesystem::create_directory(dir / "glu.txt");
  EXPECT_EQ(runIn(dir).status, 2) << "a folder in the file's place cannot be read";
}

// Special files never block the check (a FIFO would hang open() until a writer came).
TEST(CheckRun, SpecialFilesCannotBeReadAndNeverBlock) {
  const auto dir = scratchDir();
  writeFile(dir / "glu.txt", goodAboutText());
  // mkfifo fails when the name is already taken, so whatever is there goes first.
  std::filesystem::remove_all(dir / "kincs.csv");
  ASSERT_EQ(mkfifo((dir / "kincs.csv").c_str(), 0600), 0);
  // Runs on a thread of its own so that the test can give up waiting after ten seconds.
  auto run = std::async(std::launch::async, [&] { return runIn(dir); });
  if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // The future of std::async waits for its thread when destroyed, so leaving the test with the
    // check stuck in open() would hang here as well. Opening the FIFO for reading and writing
    // supplies the writer that open() waits for.
    const int writer = ::open((dir / "kincs.csv").c_str(), O_RDWR | O_NONBLOCK);
    run.wait();
    ::close(writer);
    FAIL() << "the check blocked on a FIFO";
  }
  const CheckRun fifo = run.get();
  EXPECT_EQ(fifo.status, 2);
  EXPECT_NE(fifo.err.find("kincs.csv: not a regular file"), std::string::npos) << fifo.err;
}

TEST(CheckRun, AtMostAHundredFindingsOfOneKindThenHowManyMore) {
  const auto dir = scratchDir();
  std::string bytes = fullFile();
  // 250 origins misspelt, far into the file; one empty name among them.
  for (std::size_t at = 0, n = 0; n < 250; ++n) {
    // The search resumes at the last replacement, which no longer matches, so it moves on to the
    // next record. The first 250 records are changed, one on each line from 1 to 250.
    at = bytes.find(",Hungary,", at);
    bytes.replace(at, 9, ",Hungry,");
  }
  // Removes "L00001", the six characters of the first name, so record 1 has an empty name besides
  // its bad origin.
  bytes.replace(0, 6, "");
  writeFile(dir / "kincs.csv", bytes);
  writeFile(dir / "glu.txt", goodAboutText());
  const CheckRun run = runIn(dir);
  EXPECT_EQ(run.status, 1);
  std::istringstream lines(run.out);
  std::string line;
  int origins = 0, more = 0, empty = 0;
  while (std::getline(lines, line)) {
    origins += line.find("origin \"Hungry\"") != std::string::npos;
    empty += line.find("the name is empty") != std::string::npos;
    if (line.find("more \"origin\" findings") != std::string::npos) {
      ++more;
      EXPECT_NE(line.find("kincs.csv:101: 150 more \"origin\" findings from here on are not shown"),
                std::string::npos)
          << line;
    }
  }
  EXPECT_EQ(origins, 100);
  EXPECT_EQ(more, 1);
  // The limit is held for each kind apart: the empty name is still shown although origins have
  // used up theirs.
  EXPECT_EQ(empty, 1);
  // The summary counts what was found, not what was shown: 250 origins and 1 name.
  EXPECT_NE(run.out.find("): 251 findings\n"), std::string::npos) << run.out.substr(run.out.size() - 300);
}

TEST(CheckRun, AReportThatCannotBeWrittenIsExitStatusTwo) {
  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", fullFile());
  writeFile(dir / "glu.txt", goodAboutText());
  // A stream without a buffer starts with badbit set. Both files are good, so the status of 2
  // comes from the failed output alone.
  std::ostream broken(nullptr);  // every write fails, as on a full disk
  std::ostringstream err;
  EXPECT_EQ(runCheck(dir, broken, err), 2);
  EXPECT_NE(err.str().find("cannot write the report"), std::string::npos);
}

}  // namespace
}  // namespace ventrask
