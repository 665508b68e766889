/*
 * Checks the query tool from its small parts up to whole runs: CSV quoting, text conversion,
 * number formatting and the allele rule first, then option parsing and complete queries. A whole
 * run goes through parseQueryOptions into runQuery in the same process, with string streams in
 * place of stdout and stderr. The helper query() writes a seven-record kincs.csv into the test's
 * scratch folder, runs the query and returns a QueryRun, whose positions() pulls out the first
 * column for comparison. Each scratchDir() call empties the folder of the running test, so files
 * from an earlier query() in the same test are gone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "csv_row.h"
#include "domain/line_match.h"
#include "line_query.h"
#include "query_options.h"
#include "scratch_dir.h"
#include "display/windows1252_utf8.h"

namespace ventrask {
namespace {

using test::scratchDir;
using test::writeFile;

TEST(QueryCsv, QuotesWhatRfc4180Quotes) {
  struct Case {
    std::string field, written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"A, B", "\"A, B\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\n", "\"lf\n\""},
      {" blanks ", " blanks "},
  };
  // Each text is written once before another field and once as the last field of a row, through
  // both field calls. One expectation serves both because these inputs are ASCII, which reads the
  // same in Windows-1252 and UTF-8.
  for (const Case& c : cases) {
    std::string out;
    CsvWriter csv(out);
    csv.field(c.field);
    csv.field("x");
    csv.endRow();
    csv.windows1252Field(c.field);
    csv.endRow();
    EXPECT_EQ(out, c.written + ",x\r\n" + c.written + "\r\n") << c.field;
  }
  std::string out;
  CsvWriter csv(out);
  // The comma forces the quotes around the field. Bytes 0x93 and 0x94 become curly quotes, which
  // are not the CSV quote character and so are not doubled.
  csv.windows1252Field("\xC1, \x93Q\x94");
  // The caller appends straight to the string that plainField() returns, and the separator before
  // 12 has to be there without the caller writing it.
  csv.plainField() += "12";
  csv.endRow();
  EXPECT_EQ(out, "\"Á, “Q”\",12\r\n");
}

TEST(QueryText, Windows1252AndUtf8) {
  // The last D is spelled \x44 because a hex escape takes every hex digit after it: \xC1D would be
  // read as one escape, not as the byte 0xC1 and a D.
  EXPECT_EQ(windows1252ToUtf8("\xC1RP\xC1\x44"), "ÁRPÁD");
  EXPECT_EQ(windows1252ToUtf8("\x80 \x9F \xFF"), "€ Ÿ ÿ");
  EXPECT_EQ(windows1252ToUtf8("\x81"), "\xC2\x81");  // undefined in Windows-1252: as Latin-1
  EXPECT_EQ(utf8ToWindows1252("ÁRPÁD"), "\xC1RP\xC1\x44");
  EXPECT_EQ(utf8ToWindows1252("€"), "\x80");
  // Valid UTF-8 with no Windows-1252 equivalent gives no value at all, not a text with
  // substitutes.
  EXPECT_EQ(utf8ToWindows1252("日本"), std::nullopt);
  EXPECT_EQ(utf8ToWindows1252("\xC1RP"), std::nullopt);    // not UTF-8
  EXPECT_EQ(utf8ToWindows1252("\xC0\x80"), std::nullopt);  // overlong
  EXPECT_EQ(typedText("ÁRPÁD"), "\xC1RP\xC1\x44");
  EXPECT_EQ(typedText("\xC1RP"), "\xC1RP");  // already Windows-1252: as given
  EXPECT_EQ(typedText("KRAKA"), "KRAKA");
}

// Gives "" when the arguments parse, so a bad-option case that is wrongly accepted fails its
// comparison against the expected message.
std::string parseError(std::vector<std::string> args) {
  auto parsed = parseQueryOptions(args);
  const auto* error = std::get_if<OptionError>(&parsed);
  return error ? error->message : "";
}

// The query's allele rule, against expectations worked out by hand: one row per record, one
// column per selection ('1' a hit).
TEST(QueryRules, AllelesMatchAsWorkedOutByHand) {
  // Codes are listed from locus 1, so codes[0] lands in alleles[1] and slot 0 stays unused. They
  // are string literals, which live for the whole run, so the record may hold views of them.
  auto record = [](std::array<const char*, 6> codes) {
    LineRecord r;
    for (int locus = 1; locus <= 6; ++locus) r.alleles[locus] = codes[locus - 1];
    return r;
  };
  const struct {
    LineRecord record;
    // Character j belongs to selections[j]. In the first row "11101010" the fourth character is 0
    // because the selection b/c is compared with the whole code b, and the sixth is 0 because "-"
    // is not d.
    const char* hits;
  } rows[] = {
      {record({"a", "b", "d", "a", "b", "a"}), "11101010"},
      {record({"a", "b/c", "d", "a", "b", "a"}), "11011010"},
      {record({"a", "b", "-", "a", "b", "-"}), "11100110"},
      {record({"a", "", "d", "a", "b", "a"}), "00000000"},  // not complete
      {record({"A", "b", "d", "a", "b ", "a"}), "10100001"},
      {record({"", "", "", "", "", ""}), "00000000"},
  };
  auto selection = [](std::array<const char*, 6> codes) {
    std::array<std::string, 7> s;
    for (int locus = 1; locus <= 6; ++locus) s[locus] = codes[locus - 1];
    return s;
  };
  // An empty code leaves its locus open, so the first selection accepts every complete record. "-"
  // counts as a code: the third record is complete and is hit by the selection "-" at locus 3,
  // while the fourth, with an empty code, fails even the open selection.
  const std::array<std::string, 7> selections[] = {
      selection({"", "", "", "", "", ""}),   selection({"a", "", "", "", "", ""}),
      selection({"", "b", "", "", "", ""}),  selection({"", "b/c", "", "", "", ""}),
      selection({"a", "", "d", "", "", ""}), selection({"", "", "-", "", "", ""}),
      selection({"", "", "", "", "b", ""}),  selection({"A", "b", "d", "a", "b ", "a"}),
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    for (std::size_t j = 0; j < std::size(selections); ++j) {
      EXPECT_EQ(allelesMatch(rows[i].record, selections[j]), rows[i].hits[j] == '1')
          << "record " << i << ", selection " << j;
    }
  }
}

// The quick way to seven digits gives printf's text for every kind of value.
TEST(QueryNumbers, SevenDigitsAsPrintfWritesThem) {
  // The fixed values sit where %.7g changes its form: 1e-4 is still written as a plain decimal but
  // 9.9999e-5 takes an exponent, and so does 1e7. 1048576.5 is exactly halfway at the seventh
  // digit, so it tests the rounding of ties.
  std::vector<float> values = {0.5f,  1,          10,    100000,          1e7f,     9999999.5f,
                               1e-4f, 9.9999e-5f, 0.1f,  20.1f,           187,      7.3333335f,
                               -2.5f, 1048576.5f, 3e38f, 1.17549435e-38f, 123456.7f};
  // A fixed start makes the sequence the same in every run, so a failing value can be reproduced.
  std::uint32_t bits = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
    bits = bits * 1664525u + 1013904223u;
    float value;
    // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules, and
    // so reaches very small and very large values. Infinities and NaNs can come out too and are
    // left out below.
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    // Adds everyday values with one decimal, from 0 to 9999.9: a remainder of 12345 becomes
    // 1234.5. Random bit patterns alone would seldom give such numbers.
    values.push_back(static_cast<float>(bits % 100000) / 10.0f);
  }
  for (float value : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.7g", static_cast<double>(value));
    std::string got;
    appendSevenDigits(got, value);
    // Stops at the first mismatch instead of reporting up to hundreds of thousands. The value is
    // printed in hexadecimal because that form is exact.
    ASSERT_EQ(got, expected) << "bits of the value " << std::hexfloat << value;
  }
}

TEST(QueryOptions, ValidForms) {
  // Mixes the two spellings, value as the next argument and value after "=", and writes one locus
  // in lower case, which must still be recognised.
  auto parsed = parseQueryOptions({"--name", "KR", "--allele=Glu-B1=c", "--allele", "glu-d1=d",
                                   "--country=U.S.A.", "--names", "list.txt", "--dir", "data"});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(parsed)) << parseError({});
  // std::get throws on the wrong alternative, so the ASSERT above has to come first.
  const auto& o = std::get<QueryOptions>(parsed);
  EXPECT_EQ(o.namePrefix, "KR");
  // Loci count from 1 in the order Glu-A1, Glu-B1, Glu-D1, Glu-A3, Glu-B3, Glu-D3, so Glu-B1=c is
  // slot 2 and glu-d1=d is slot 3.
  EXPECT_EQ(o.alleles[2], "c");
  EXPECT_EQ(o.alleles[3], "d");
  EXPECT_TRUE(o.anyAllele);
  EXPECT_EQ(o.country, "U.S.A.");
  EXPECT_EQ(o.namesFile, std::filesystem::path("list.txt"));
  EXPECT_EQ(o.dir, std::filesystem::path("data"));
  EXPECT_FALSE(o.help);
  EXPECT_TRUE(std::get<QueryOptions>(parseQueryOptions({"-h"})).help);
  // Only the first "=" separates locus from code; later ones belong to the code.
  EXPECT_EQ(std::get<QueryOptions>(parseQueryOptions({"--allele", "Glu-A1=a=b"})).alleles[1],
            "a=b");
}

// A repeated option is an error even when its two uses are spelled differently, and a repeated
// locus is found despite other capitals: GLU-A1 is reported as Glu-A1.
TEST(QueryOptions, BadOptionsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--colour", "red"}, "unknown option '--colour'"},
      {{"-n", "KR"}, "unexpected argument '-n' (filters start with --)"},
      {{"KR"}, "unexpected argument 'KR' (filters start with --)"},
      {{"--name"}, "--name needs a value"},
      {{"--name", "A", "--name", "B"}, "--name given twice"},
      {{"--country", "Italy", "--country=Spain"}, "--country given twice"},
      {{"--dir", "a", "--dir", "b"}, "--dir given twice"},
      {{"--allele", "c"}, "--allele wants LOCUS=CODE, for example Glu-B1=c, not 'c'"},
      {{"--allele", "Glu-X1=a"},
       "--allele: unknown locus 'Glu-X1' (one of Glu-A1, Glu-B1, Glu-D1, Glu-A3, Glu-B3, Glu-D3)"},
      {{"--allele", "Glu-A1="}, "--allele: no code given for Glu-A1"},
      {{"--allele", "Glu-A1=a", "--allele", "GLU-A1=b"},
       "--allele: Glu-A1 given twice (a locus takes one code)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError(c.args), c.message);
}

// Positions 1 to 7 of a small file; the rest of the 8479 read as empty records.
const char* const kLines =
    "KRAKA,Hungary,a,b,d,a,b,a,2,1,35,0,0,0,0,0,11.5,3\r\n"
    "\"KR, SEL\",Italy,b/c,c,a,b,c,b,1,77,0,0,0,0,0,0,0,-2\r\n"
    "kraka,Hungary,a,b,d,a,b,,0,0,0,0,0,0,0,0,0,0\r\n"
    "K,Hungary,a,b,d,a,b,a,9,1,2,3,4,5,6,7,8,9\r\n"
    "\xC1RP\xC1\x44,Hungary ,zz,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"
    "SAY \"HI\",Hungary,a,b/c,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n"
    "ZED,Hungary,d,b,d,a,b,a,0,0,0,0,0,0,0,0,0,0\r\n";

struct QueryRun {
  // Holds what runQuery returned, or -1 when the options did not parse, which differs from the 0
  // and 2 that the tests expect of a run.
  int status = 0;
  std::string out, err;
  // The first field of each row after the header.
  std::vector<std::string> positions() const {
    std::vector<std::string> found;
    // Starts at the CR LF that ends the header and stops at the one that ends the output. The walk
    // knows nothing of quotes, so it needs data without a CR LF inside a field, as in kLines.
    for (std::size_t at = out.find("\r\n"); at != std::string::npos && at + 2 < out.size();
         at = out.find("\r\n", at + 2)) {
      const std::size_t comma = out.find(',', at + 2);
      found.push_back(out.substr(at + 2, comma - at - 2));
    }
    return found;
  }
};

// Runs one query over kLines. An argument that is exactly NAMES is replaced by the path of the
// names list, which a case table cannot know beforehand; "--names=NAMES" would not be replaced.
QueryRun query(std::vector<std::string> args, const std::string& names = "") {
  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", kLines);
  if (!names.empty()) writeFile(dir / "names.txt", names);
  // Callers must not pass --dir themselves, since a second one is rejected as given twice.
  args.push_back("--dir=" + dir.string());
  for (auto& a : args) {
    if (a == "NAMES") a = (dir / "names.txt").string();
  }
  auto parsed = parseQueryOptions(args);
  QueryRun run;
  if (!std::holds_alternative<QueryOptions>(parsed)) {
    run.status = -1;
    return run;
  }
  std::ostringstream out, err;
  run.status = runQuery(std::get<QueryOptions>(parsed), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

using Positions = std::vector<std::string>;

TEST(Query, FiltersMatchAsTheScreensDo) {
  struct Case {
    std::vector<std::string> args;
    std::string names;
    Positions positions;
  } cases[] = {
      {{"--name", "KR"}, "", {"1", "2"}},  // case-sensitive; "K" is shorter than the prefix
      {{"--name", "kr"}, "", {"3"}},
      {{"--name", "ÁR"}, "", {"5"}},                    // typed in UTF-8, matched in Windows-1252
      {{"--allele", "Glu-A1=a"}, "", {"1", "4", "6"}},  // 3 has an empty Glu-D3
      {{"--allele", "Glu-B1=b/c"}, "", {"6"}},          // the whole field
      {{"--allele", "Glu-B1=b"}, "", {"1", "4", "5", "7"}},
      {{"--allele", "Glu-A1=a", "--allele", "Glu-D3=a"}, "", {"1", "4", "6"}},
      {{"--allele", "Glu-A1=A"}, "", {}},
      {{"--country", "Hungary"}, "", {"1", "3", "4", "6", "7"}},  // 5 has a trailing blank
      {{"--country", "Italy", "--name", "KR"}, "", {"2"}},
      {{"--names", "NAMES"}, "K\r\nKR, SEL\n\nnobody\nÁRPÁD\n", {"2", "4", "5"}},
      {{"--names", "NAMES", "--country", "Hungary"}, "K\nKR, SEL\n", {"4"}},
  };
  // A query that finds nothing, such as Glu-A1=A, still has status 0. In the names cases the blank
  // line must match nothing: otherwise the 8472 empty records after the seventh would be listed
  // too. The failure text uses args[0] and args[1], so a case needs at least two arguments.
  for (const Case& c : cases) {
    const QueryRun run = query(c.args, c.names);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.positions(), c.positions) << c.args[0] << " " << c.args[1];
  }
}

TEST(Query, EveryPositionOfAFullPass) {
  const QueryRun all = query({});
  // Without filters the empty records are listed as well. The size is asserted first because
  // back() on an empty vector is undefined.
  ASSERT_EQ(all.positions().size(), 8479u);
  EXPECT_EQ(all.positions().back(), "8479");
  // An empty prefix matches the empty records beyond a short file, as the name search does.
  EXPECT_EQ(query({"--name", ""}).positions().size(), 8479u);
}

// A file of more records than the program reads: the rows of its first 8479, the same exit
// status, and one line on stderr that says so; none for a file of at most that many.
TEST(Query, AFileOfMoreRecordsSaysItIsReadOnlySoFar) {
  const auto dir = scratchDir();
  std::string big;
  // 8480 records are one more than the limit, the smallest file that must bring the message.
  for (int i = 0; i < 8480; ++i) big += "NAME" + std::to_string(i) + ",Hungary,a,b,a,b,a,b,0,0,0,0,0,0,0,0,0,0\r\n";
  writeFile(dir / "kincs.csv", big);
  auto parsed = parseQueryOptions({"--country", "Hungary", "--dir=" + dir.string()});
  ASSERT_TRUE(std::holds_alternative<QueryOptions>(parsed));
  std::ostringstream out, err;
  EXPECT_EQ(runQuery(std::get<QueryOptions>(parsed), out, err), 0);
  EXPECT_EQ(err.str(), "ventrask-query: " + (dir / "kincs.csv").string() +
                           " holds 8480 records; only the first 8479 are read, as the program "
                           "reads them\n");
  // This has to come last: query() empties the same scratch folder and puts the short file in
  // place of the big one.
  EXPECT_EQ(query({"--country", "Hungary"}).err, "");
}

TEST(Query, RowsCarryTheRecordAndItsScores) {
  const QueryRun run = query({});
  std::istringstream rows(run.out);
  std::vector<std::string> lines;
  // getline splits at LF only, so each line keeps its CR, and the expected texts end in \r. The
  // count is tested before reading, which stops after the header and seven rows.
  for (std::string line; lines.size() < 8 && std::getline(rows, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0],
            "position,name,origin,Glu-A1,Glu-B1,Glu-D1,Glu-A3,Glu-B3,Glu-D3,Glu-A1 subunits,"
            "Glu-B1 subunits,Glu-D1 subunits,Payne score,rmax,ext,sources\r");
  // The source count 2 takes the first two references, 1 and 35, and the zeros behind them are not
  // shown.
  EXPECT_EQ(lines[1], "1,KRAKA,Hungary,a,b,d,a,b,a,1,7+8,5+10,10,11.5,3,1 35\r");
  // b/c at Glu-A1 adds (3 + 1) / 2 and shows both subunits; PSS values 0 and -2 are missing.
  EXPECT_EQ(lines[2], "2,\"KR, SEL\",Italy,b/c,c,a,b,c,b,2*/null,7+9,2+12,7,,,77\r");
  // An empty Glu-D3 does not cost the line its Payne score, though it keeps the record out of
  // allele searches. A source count of 0 leaves the last column empty.
  EXPECT_EQ(lines[3], "3,kraka,Hungary,a,b,d,a,b,,1,7+8,5+10,10,,,\r");
  // A source count above seven names seven sources.
  EXPECT_EQ(lines[4], "4,K,Hungary,a,b,d,a,b,a,1,7+8,5+10,10,8,9,1 2 3 4 5 6 7\r");
  // Windows-1252 in UTF-8; a code not in the catalogue: no subunits, no score.
  EXPECT_EQ(lines[5], "5,ÁRPÁD,Hungary ,zz,b,d,a,b,a,,7+8,5+10,,,,\r");
  // The alternatives 7+8 and 7+9 are both shown, and the score stays 10, as for b alone in the
  // first row.
  EXPECT_EQ(lines[6], "6,\"SAY \"\"HI\"\"\",Hungary,a,b/c,d,a,b,a,1,7+8/7+9,5+10,10,,,\r");
  // Glu-A1 d has no Payne score of its own, so the line has none.
  EXPECT_EQ(lines[7], "7,ZED,Hungary,d,b,d,a,b,a,,7+8,5+10,,,,\r");
}

TEST(Query, UnreadableFilesExitTwo) {
  const auto dir = scratchDir();
  std::ostringstream out, err;
  QueryOptions options;
  options.dir = dir / "nowhere";
  EXPECT_EQ(runQuery(options, out, err), 2);
  EXPECT_EQ(err.str(), "ventrask-query: cannot read " + (options.dir / "kincs.csv").string() +
                           ": No such file or directory\n");
  // Not even the header may be written when the data cannot be read.
  EXPECT_EQ(out.str(), "");

  // With readable data in place, the names file is the only thing left to fail. A fresh error
  // stream keeps the first message out of the second check.
  writeFile(dir / "kincs.csv", kLines);
  options.dir = dir;
  options.namesFile = dir / "no-list.txt";
  std::ostringstream err2;
  EXPECT_EQ(runQuery(options, out, err2), 2);
  EXPECT_NE(err2.str().find("cannot read the names file"), std::string::npos);
}

// A folder or a device in kincs.csv's place reads as 8479 empty records, and a folder given
// as the names list reads as an empty list: neither is data, and a FIFO would block.
TEST(Query, SpecialFilesAreNotDataAndNeverBlock) {
  const auto dir = scratchDir();
  writeFile(dir / "kincs.csv", kLines);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::filesystem::path data, names;
    std::string error;
  } cases[] = {
      {"kincs.csv a folder", dir / "folder", "", "folder/kincs.csv: not a regular file"},
      {"kincs.csv a FIFO", dir / "fifo-data", "", "fifo-data/kincs.csv: not a regular file"},
      {"kincs.csv a device", dir / "device-data", "", "device-data/kincs.csv: not a regular file"},
      {"names a folder", dir, dir / "folder", "the names file " + (dir / "folder").string() +
                                                   ": not a regular file"},
      {"names a FIFO", dir, dir / "fifo", ": not a regular file"},
      {"names a device", dir, "/dev/zero", "/dev/zero: not a regular file"},
  };
  // The table above holds only paths, so these can be made after it, but before the loop. Here
  // kincs.csv itself is a directory, and its parent also serves as the folder given as a names
  // list.
  std::filesystem::create_directories(dir / "folder" / "kincs.csv");
  std::filesystem::create_directory(dir / "fifo-data");
  std::filesystem::create_directory(dir / "device-data");
  // A link stands in for a device node, which normally takes privileges to create. Reading
  // /dev/zero would never reach an end.
  std::filesystem::create_symlink("/dev/zero", dir / "device-data" / "kincs.csv");
  ASSERT_EQ(mkfifo((dir / "fifo-data" / "kincs.csv").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueryOptions options;
    options.dir = c.data;
    if (!c.names.empty()) options.namesFile = c.names;
    // Runs on its own thread so that a blocked open() cannot hang the test itself. The options are
    // captured by value, and output and errors are joined into one text to search.
    auto run = std::async(std::launch::async, [options] {
      std::ostringstream out, err;
      const int status = runQuery(options, out, err);
      return std::pair{status, out.str() + err.str()};
    });
    // The destructor of a future from std::async waits for its thread, so leaving with the open
    // still blocked would hang here.
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Free the blocked open so the test can end, then fail.
      const int a = ::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);
      // Opening a FIFO for reading and writing does not wait for a partner on Linux, and it
      // supplies the writer that a blocked reader waits for. Both FIFOs are opened because either
      // case may be the stuck one.
      const int b = ::open((dir / "fifo-data" / "kincs.csv").c_str(), O_RDWR | O_NONBLOCK);
      run.wait();
      ::close(a);
      ::close(b);
      FAIL() << "the query blocked";
    }
    const auto [status, text] = run.get();
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
  }
}

// The CSV is text: a NUL byte in a field becomes U+FFFD.
TEST(QueryCsv, ANulByteBecomesTheReplacementCharacter) {
  std::string out;
  CsvWriter csv(out);
  // The length is given because a string built from the bare literal would end at the NUL.
  csv.windows1252Field(std::string("A\0B", 3));
  csv.windows1252Field(std::string("\0\xC1,\0", 4));
  csv.endRow();
  // The literal is split before B, a hex digit that would otherwise be taken into \xBD. In the
  // second field the comma still brings the quotes.
  EXPECT_EQ(out, "A\xEF\xBF\xBD" "B,\"\xEF\xBF\xBD\xC3\x81,\xEF\xBF\xBD\"\r\n");
  EXPECT_EQ(out.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace ventrask
