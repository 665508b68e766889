/*
 * Builds a data folder that is broken in one chosen way, starting from an intact sample. Both
 * sample files are read first, then glu.txt is written, damaged or whole, and kincs.csv follows
 * with one branch for each case name. Random content comes from one generator seeded by the
 * caller, so the same case, sample and seed give the same files. The scratch folder type supplies
 * an empty place to write to and deletes it at the end of its life.
 */
#include "bad_data.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace ventrask::walk {

namespace {

constexpr std::size_t kBigField = 50u * 1024 * 1024;
constexpr int kManyRecords = 100000;
constexpr std::size_t kRandomKincs = 1024 * 1024;
constexpr std::size_t kRandomGlu = 64 * 1024;
// The sample's records repeated past the 8479 the browser reads, to this size.
constexpr std::size_t kLongTail = 256u * 1024 * 1024;

bool readFile(const std::filesystem::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Closing comes before the test because buffered bytes may reach the disk only then; a full disk
// would otherwise go unnoticed.
bool writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string randomBytes(std::size_t size, std::mt19937_64& rng) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
  return bytes;
}

// The sample's records, one a line, repeated until there are count of them.
std::string repeatRecords(const std::string& sample, int count) {
  // The views point into the sample, which must stay unchanged until the output is built.
  std::vector<std::string_view> lines;
  std::string_view rest = sample;
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) end = rest.size();
    if (end > 0) lines.push_back(rest.substr(0, end));
    // A last record without CRLF has nothing after it to skip, and removing more than is left
    // would be undefined.
    rest.remove_prefix(std::min(rest.size(), end + 2));
  }
  std::string out;
  // The index wraps round: with 3 records, i = 4 takes record 1. A sample without records gives an
  // empty text instead of a division by zero.
  for (int i = 0; i < count && !lines.empty(); ++i) {
    out += lines[static_cast<std::size_t>(i) % lines.size()];
    out += "\r\n";
  }
  return out;
}

}  // namespace

// The names are matched as text in writeBadData, so a new one needs a branch there too, or the
// call returns false.
const std::vector<std::string>& badDataCases() {
  static const std::vector<std::string> cases = {"no-kincs",     "empty-kincs",  "random-kincs",
                                                 "lf-only",      "ctrl-z-first", "big-field",
                                                 "many-records", "random-glu",   "no-glu",
                                                 "fifo-kincs",   "fifo-glu",     "folder-kincs",
                                                 "long-tail"};
  return cases;
}

// The folder must exist and hold neither file yet: making a FIFO or a directory fails where the
// name is taken.
bool writeBadData(std::string_view badCase, const std::filesystem::path& sample,
                  const std::filesystem::path& folder, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string kincs, glu;
  if (!readFile(sample / "kincs.csv", kincs) || !readFile(sample / "glu.txt", glu)) return false;
  const auto kincsFile = folder / "kincs.csv", gluFile = folder / "glu.txt";
  bool ok = true;
  // A FIFO would block a reader's open() until a writer came: none ever comes here.
  if (badCase == "random-glu")
    ok = writeFile(gluFile, randomBytes(kRandomGlu, rng));
  else if (badCase == "fifo-glu")
    ok = mkfifo(gluFile.c_str(), 0600) == 0;
  else if (badCase != "no-glu")
    ok = writeFile(gluFile, glu);
  if (!ok) return false;

  if (badCase == "fifo-kincs") return mkfifo(kincsFile.c_str(), 0600) == 0;
  if (badCase == "folder-kincs") return std::filesystem::create_directory(kincsFile);
  if (badCase == "long-tail") {
    std::ofstream out(kincsFile, std::ios::binary | std::ios::trunc);
    // Written copy by copy, so the whole tail is never in memory; the walk runs in this same
    // process and may measure its peak memory. Only whole copies are written, so the file can end
    // a little past the limit.
    for (std::size_t written = 0; written < kLongTail; written += kincs.size())
      out.write(kincs.data(), static_cast<std::streamsize>(kincs.size()));
    out.close();
    return static_cast<bool>(out);
  }
  // Here glu.txt is already in place, and leaving kincs.csv out is the whole case.
  if (badCase == "no-kincs") return true;
  if (badCase == "empty-kincs") return writeFile(kincsFile, "");
  if (badCase == "random-kincs") return writeFile(kincsFile, randomBytes(kRandomKincs, rng));
  if (badCase == "lf-only") {
    std::string lf;
    for (char c : kincs)
      if (c != '\r') lf += c;
    return writeFile(kincsFile, lf);
  }
  if (badCase == "ctrl-z-first") return writeFile(kincsFile, "\x1a" + kincs);
  if (badCase == "big-field") {
    // One name of 50 MB that a typed "K" or "KR" finds, in upper-case letters.
    std::string field(kBigField, 'A');
    // Starts at 2 because the first two letters are fixed below. The text has no comma or line
    // end, so the file is a single unterminated field.
    for (std::size_t i = 2; i < field.size(); ++i) field[i] = static_cast<char>('A' + rng() % 26);
    field[0] = 'K';
    field[1] = 'R';
    return writeFile(kincsFile, field);
  }
  if (badCase == "many-records") return writeFile(kincsFile, repeatRecords(kincs, kManyRecords));
  // For these cases the damage is in glu.txt, so kincs.csv is copied unchanged.
  if (badCase == "random-glu" || badCase == "no-glu" || badCase == "fifo-glu")
    return writeFile(kincsFile, kincs);
  // An unknown name gets here only after an intact glu.txt has been written.
  return false;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ventrask-walk-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable string, and creates the folder under a
  // name not yet in use.
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code the removal does not throw on a file system error, which would end the
  // program in a destructor; a folder that cannot be removed is left behind.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ventrask::walk
