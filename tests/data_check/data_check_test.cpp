// Runs the real ventrask-embed-tables, as the build does, on copies of data/ with one file
// broken, and the real ventrask-sample-gen twice against the committed sample.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string and no error, so callers for whom that matters
// must check for it. Binary mode keeps CR and LF as they are.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Owns one new folder for as long as the object lives. Take what is needed out of the folder
// before the object goes out of scope, because the destructor deletes it with its contents.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "ventrask-data-check-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why pattern is a writable string,
    // and returns a pointer into it; path_ takes its own copy before pattern ends.
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() {
    // With an error_code remove_all reports a failed deletion instead of throwing, and an
    // exception leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  int exitCode = -1;
  std::string errors;
};

// Runs the command through the shell with its error output sent to errorFile, which each run
// overwrites, then reads that file back. Callers put their paths in single quotes, so a path may
// not hold that character itself.
RunResult run(const std::string& command, const fs::path& errorFile) {
  int status = std::system((command + " 2> '" + errorFile.string() + "'").c_str());
  RunResult r;
  // std::system returns a wait status, not the exit code, so it has to be unpacked. A program
  // ended by a signal gives -1, which can't be mistaken for the expected 0 or 1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.errors = readFile(errorFile);
  return r;
}

// The data files as lines (LF removed); edits work on these.
using Lines = std::vector<std::string>;
// Cuts at LF only, so a CR would stay at the end of its line. Empty lines are kept: "a\n\nb" gives
// "a", "" and "b". A last line counts with or without its LF, and a final LF adds no empty line.
Lines splitLines(const std::string& bytes) {
  Lines lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
// Puts an LF after every line, the last one too, so a file that ended without one gains it.
std::string joinLines(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct Breakage {
  const char* what;
  const char* file;  // under data/
  std::function<void(Lines&)> edit;
  const char* message;  // expected in the errors, after the data folder
};

TEST(EmbedTables, BrokenDataFileStopsTheBuildWithFileAndLine) {
  const fs::path data = fs::path(VENTRASK_SOURCE_DIR) / "data";
  // Line numbers count the comment lines at the top of each file.
  const std::vector<Breakage> cases = {
      {"country missing", "countries.txt", [](Lines& l) { l.pop_back(); },
       "countries.txt:81: only 79 country names, expected 80"},
      {"country too many", "countries.txt", [](Lines& l) { l.push_back("Atlantis"); },
       "countries.txt:83: more than 80 country names"},
      {"reference twice", "references.tsv", [](Lines& l) { l.push_back(l[3]); },
       "references.tsv:220: reference number 1 stands twice"},
      {"reference column lost", "references.tsv", [](Lines& l) { l[9][l[9].find('\t')] = ' '; },
       "references.tsv:10: 2 columns, expected 3"},
      {"reference number not plain", "references.tsv", [](Lines& l) { l[4] = "0" + l[4]; },
       "references.tsv:5: reference number \"02\""},
      {"full citation too long", "references.tsv",
       [](Lines& l) { l[5] = "3\tshort\t" + std::string(250, 'x'); },
       "references.tsv:6: full citation of 250 characters"},
      {"short citation too long", "references.tsv",
       [](Lines& l) { l[5] = "3\t" + std::string(174, 'x') + "\tfull"; },
       "references.tsv:6: short citation of 174 characters"},
      {"allele row missing", "alleles/glu-b1.tsv", [](Lines& l) { l.erase(l.begin() + 40); },
       "glu-b1.tsv:86: only 84 Glu-B1 rows, expected 85"},
      {"allele row extra", "alleles/glu-a3.tsv", [](Lines& l) { l.push_back("z\t\t\tX\t35"); },
       "glu-a3.tsv:13: more than 10 Glu-A3 rows"},
      {"empty last column stripped", "alleles/glu-b3.tsv", [](Lines& l) { l[10].pop_back(); },
       "glu-b3.tsv:11: 4 columns, expected 5"},
      {"allele cites a missing reference", "alleles/glu-d3.tsv",
       [](Lines& l) { l[13] = "m\t\t\tAS1585\t118"; },
       "glu-d3.tsv:14: reference number \"118\" names no entry"},
      {"acknowledgement extra", "acknowledgements.txt", [](Lines& l) { l.push_back("more"); },
       "acknowledgements.txt:8: more than 5 acknowledgement lines"},
      {"about reference missing", "about-references.txt", [](Lines& l) { l.pop_back(); },
       "about-references.txt:20: only 19 about-page reference numbers, expected 20"},
      {"about reference names nothing", "about-references.txt", [](Lines& l) { l[1] = "32"; },
       "about-references.txt:2: reference number \"32\" names no"},
      {"bad escape", "countries.txt", [](Lines& l) { l[2] = "Afgh\\qanistan"; },
       "countries.txt:3: unknown escape"},
      {"zero byte", "countries.txt", [](Lines& l) { l[2] = "Afgh\\x00anistan"; },
       "countries.txt:3: a text may not hold a 0 byte"},
  };
  for (const Breakage& c : cases) {
    // A new copy of the data for each case, so that one breakage can't show up in the next.
    Scratch scratch;
    fs::copy(data, scratch.path() / "data",
             fs::copy_options::recursive | fs::copy_options::skip_symlinks);
    const fs::path file = scratch.path() / "data" / c.file;
    Lines lines = splitLines(readFile(file));
    c.edit(lines);
    writeFile(file, joinLines(lines));
    const fs::path out = scratch.path() / "items.cpp";
    RunResult r = run(std::string("'") + EMBED_TABLES + "' '" + (scratch.path() / "data").string() +
                          "' '" + out.string() + "'",
                      scratch.path() / "errors.txt");
    EXPECT_EQ(r.exitCode, 1) << c.what;
    // The message need only occur somewhere in the errors, as the path of the scratch folder
    // stands before it and differs from run to run.
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << "\n" << r.errors;
    // A refused data file must leave no output behind, or a build could go on with an incomplete
    // table.
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

// Both runs share one folder and one output path: the first must succeed, so that the second
// starts with a finished items.cpp in place.
TEST(EmbedTables, IntactDataAndMissingFile) {
  Scratch scratch;
  const fs::path data = fs::path(VENTRASK_SOURCE_DIR) / "data";
  fs::copy(data, scratch.path() / "data", fs::copy_options::recursive);
  const fs::path out = scratch.path() / "items.cpp";
  const std::string command = std::string("'") + EMBED_TABLES + "' '" +
                              (scratch.path() / "data").string() + "' '" + out.string() + "'";
  RunResult ok = run(command, scratch.path() / "errors.txt");
  EXPECT_EQ(ok.exitCode, 0) << ok.errors;
  // One generated entry as it must stand in the C++ source, with the double space inside the name
  // kept.
  EXPECT_NE(readFile(out).find("{\"CHEYENNE  (U.S.A.)\", 18}"), std::string::npos);

  fs::remove(scratch.path() / "data" / "acknowledgements.txt");
  RunResult missing = run(command, scratch.path() / "errors.txt");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.errors.find("acknowledgements.txt:0: cannot read the file"), std::string::npos)
      << missing.errors;
  // The first run wrote this file, so the failing run has to have removed it; merely not writing
  // it would leave the old tables in place.
  EXPECT_FALSE(fs::exists(out));
}

TEST(SampleGenerator, ReproducesTheCommittedSampleByteForByte) {
  Scratch scratch;
  const std::string committed =
      readFile(fs::path(VENTRASK_SOURCE_DIR) / "data" / "sample" / "kincs.csv");
  // readFile gives "" for a missing file, and without this check an empty output would count as
  // equal to it.
  ASSERT_FALSE(committed.empty());
  // Two runs show that the output doesn't change from one run to the next, as it would with a seed
  // taken from the clock.
  for (const char* name : {"first.csv", "second.csv"}) {
    const fs::path out = scratch.path() / name;
    RunResult r = run(std::string("'") + SAMPLE_GEN + "' '" + out.string() + "'",
                      scratch.path() / "errors.txt");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Compared as a bool, so that a difference prints the hint below and not both whole files.
    EXPECT_TRUE(readFile(out) == committed)
        << name << " differs from data/sample/kincs.csv: regenerate it with ventrask-sample-gen";
  }
}

}  // namespace
