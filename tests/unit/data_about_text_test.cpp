/*
 * Checks how the about text is read from a file into numbered rows of code, size and text, and how
 * a row's code and size become a layout. The reading tests write a small glu.txt into a temporary
 * folder, call read() and then look rows up with row(), including numbers beyond the data. Others
 * cover special files and how long the file handle stays open. aboutLayout is tested apart from
 * any file, on rows built in place.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "data/about_text.h"
#include "scenario/harness.h"

namespace ventrask {
namespace {

using test::TempDir;

TEST(AboutText, FieldRules) {
  TempDir dir;
  // Row 4 shows that leading blanks go but the one after an unquoted code stays, while in row 6
  // the blank and tab after a closing quote are dropped. The LF in row 5 vanishes without ending
  // the row, which joins "on" and "over".
  dir.write("glu.txt",
            "2,16,About this program\r\n"               // row 1
            "A01000200,12,\"Italic, with commas\"\r\n"  // row 2
            "1,,Trailing blanks   \r\n"                 // row 3
            "   B00500030 , 11,Leading blanks go\r\n"   // row 4
            "1,10,Runs on\nover a LF\r\n"               // row 5
            "\"1\" ,\"9\"\t,\"x\"\r\n"                  // row 6
            "1,10\r\n");                                // row 7: the data ends before its text
  AboutText about;
  about.read(dir.path() / "glu.txt");
  struct Case {
    int row;
    const char *code, *size, *text;
  } cases[] = {
      {1, "2", "16", "About this program"},
      {2, "A01000200", "12", "Italic, with commas"},
      {3, "1", "", "Trailing blanks   "},
      {4, "B00500030 ", "11", "Leading blanks go"},
      {5, "1", "10", "Runs onover a LF"},
      {6, "1", "9", "x"},
      {7, "1", "10", ""},
      {8, "", "", ""},
      {107, "", "", ""},
      {108, "", "", ""},
      {200, "", "", ""},
      {0, "", "", ""},
      {201, "", "", ""},
  };
  // Rows 8 and 107 lie past the data, and 0 and 201 lie outside 1 to 200; each must give empty
  // strings, so callers need no range check for these.
  for (const Case& c : cases) {
    EXPECT_EQ(about.row(c.row).code, c.code) << c.row;
    EXPECT_EQ(about.row(c.row).size, c.size) << c.row;
    EXPECT_EQ(about.row(c.row).text, c.text) << c.row;
  }
}

TEST(AboutText, ReadsExactly107RowsAndLeavesTheRest) {
  std::string bytes;
  // 120 rows are 13 more than are read, so row 108 is empty although the file holds it.
  for (int r = 1; r <= 120; ++r) bytes += "1,10,row " + std::to_string(r) + "\r\n";
  TempDir dir;
  dir.write("glu.txt", bytes);
  AboutText about;
  about.read(dir.path() / "glu.txt");
  EXPECT_EQ(about.row(1).text, "row 1");
  EXPECT_EQ(about.row(107).text, "row 107");
  EXPECT_EQ(about.row(108).text, "");
}

TEST(AboutText, MissingFileLeavesEveryRowEmpty) {
  TempDir dir;
  AboutText about;
  about.read(dir.path() / "glu.txt");
  for (int r = 1; r <= 200; ++r) {
    EXPECT_EQ(about.row(r).code, "");
    EXPECT_EQ(about.row(r).text, "");
  }
}

// A FIFO in glu.txt's place would block open() until a writer came; a device or a folder is
// no about text. Each reads as no rows, at once.
TEST(AboutText, SpecialFilesLeaveEveryRowEmptyWithoutBlocking) {
  TempDir dir;
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(file.string());
    // The file is captured by value, and the read runs on its own thread so that a blocked open()
    // leaves the test able to act.
    auto read = std::async(std::launch::async, [file] {
      AboutText about;
      about.read(file);
      // The joined text is empty only if both the first and the last readable row gave nothing.
      return about.row(1).code + about.row(107).text;
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Supplies the writer a blocked open() waits for. Without it the future's destructor would
      // wait for the thread for ever.
      const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      read.wait();
      ::close(writer);
      FAIL() << "reading blocked";
    }
    EXPECT_EQ(read.get(), "");
  }
}

// Counts this process's descriptors whose link in /proc/self/fd names the file. The kernel shows
// resolved paths, so the argument must be canonical or nothing matches.
int openHandlesOn(const std::filesystem::path& file) {
  int count = 0;
  std::error_code error;
  // With the error_code overload a missing /proc gives an empty loop and a count of 0, not an
  // exception.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == file) ++count;
  }
  return count;
}

TEST(AboutText, KeepsTheFileOpenReadOnlyUntilDestroyed) {
  TempDir dir;
  dir.write("glu.txt", "2,16,Title\r\n");
  auto file = std::filesystem::canonical(dir.path() / "glu.txt");
  {
    // The inner scope ends the object's life before the last count, which must then be 0.
    AboutText about;
    about.read(file);
    about.read(file);  // a second read replaces the handle
    EXPECT_EQ(openHandlesOn(file), 1);
  }
  EXPECT_EQ(openHandlesOn(file), 0);
}

TEST(AboutLayout, FromCodeAndSize) {
  using Kind = AboutLayout::Kind;
  // After A or B come four characters for y and then four for x: A01000200 gives y 100 and x 200.
  // A short or unreadable part counts as 0, so A01 is y 1, x 0. Other codes go by their number: 2
  // and 2.0 are headings. A size that is empty, 0 or not a number becomes 10 points.
  struct Case {
    const char *code, *size;
    Kind kind;
    int x, y, points;
  } cases[] = {
      {"2", "16", Kind::Heading, 0, 0, 16},
      {"2.0", "", Kind::Heading, 0, 0, 10},
      {"A01000200", "12", Kind::Italic, 200, 100, 12},
      {"B01500300", "14", Kind::Bold, 300, 150, 14},
      {"A0100", "12", Kind::Italic, 0, 100, 12},
      {"A01", "", Kind::Italic, 0, 1, 10},
      {"A", "", Kind::Italic, 0, 0, 10},
      {"B 150 300", "", Kind::Bold, 300, 150, 10},
      {"Axxxx0200", "", Kind::Italic, 200, 0, 10},
      {"a01000200", "", Kind::Running, 0, 0, 10},
      {"1", "", Kind::Running, 0, 0, 10},
      {"", "0", Kind::Running, 0, 0, 10},
      {"3", "abc", Kind::Running, 0, 0, 10},
      {"1", "12.5", Kind::Running, 0, 0, 12},
      {"1", "  9", Kind::Running, 0, 0, 9},
  };
  for (const Case& c : cases) {
    AboutLayout layout = aboutLayout(AboutRow{c.code, c.size, "text"});
    EXPECT_EQ(layout.kind, c.kind) << c.code;
    EXPECT_EQ(layout.x, c.x) << c.code;
    EXPECT_EQ(layout.y, c.y) << c.code;
    EXPECT_EQ(layout.points, c.points) << c.code;
  }
}

}  // namespace
}  // namespace ventrask
