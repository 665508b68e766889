#include "data_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "about_text_check.h"
#include "data/reference_data.h"
#include "line_database_check.h"

namespace ventrask {

const char* const kCheckHelp =
    "Usage: ventrask-check [DIR]\n"
    "\n"
    "Checks the data folder DIR (default: the current folder): DIR/kincs.csv and DIR/glu.txt,\n"
    "read exactly as the browser reads them, for what the browser would silently get wrong:\n"
    "a record count other than 8479, lines with other than 18 fields and the records they\n"
    "shift, LF-only line ends, a Ctrl-Z before the end, quotes that never close, allele codes\n"
    "missing from their locus's catalogue or more than five alternatives, origins not in the\n"
    "country list (with the nearest name), source counts outside 0 to 7 and source numbers\n"
    "without a bibliography entry, rmax and ext values that are not numbers, names out of\n"
    "alphabetical order (byte order) and duplicate names; for glu.txt a row count other than\n"
    "107 and layout codes or point sizes that do not parse.\n"
    "\n"
    "Each finding is printed as FILE:LINE: message, LINE being the line where the record or\n"
    "field starts (CR LF, CR and LF each end a line), then a summary line.\n"
    "\n"
    "Exit status: 0 clean, 1 findings, 2 a file cannot be read.\n";

namespace {

struct ReadResult {
  std::optional<std::string> bytes;
  std::string error;
};

ReadResult readFile(const std::filesystem::path& path) {
  ReadResult result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    result.error = std::strerror(errno);
    return result;
  }
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    result.error = "not a regular file";
    std::fclose(file);
    return result;
  }
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  if (std::ferror(file)) {
    result.error = std::strerror(errno);
  } else {
    result.bytes = std::move(bytes);
  }
  std::fclose(file);
  return result;
}

long print(const std::string& name, const FileCheck& check, std::ostream& out) {
  for (const Finding& f : check.findings) out << name << ':' << f.line << ": " << f.message << '\n';
  return static_cast<long>(check.findings.size());
}

}  // namespace

int runCheck(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  const std::filesystem::path kincs = dir / "kincs.csv";
  const std::filesystem::path glu = dir / "glu.txt";
  const ReadResult kincsBytes = readFile(kincs);
  const ReadResult gluBytes = readFile(glu);
  bool unreadable = false;
  for (const auto& [path, read] : {std::pair{&kincs, &kincsBytes}, std::pair{&glu, &gluBytes}}) {
    if (read->bytes) continue;
    err << "ventrask-check: cannot read " << path->string() << ": " << read->error << '\n';
    unreadable = true;
  }
  if (unreadable) return 2;

  ReferenceData refs;
  refs.load();
  const FileCheck database = checkLineDatabase(kincs, *kincsBytes.bytes, refs);
  const FileCheck about = checkAboutText(glu, *gluBytes.bytes);
  const long findings = print(kincs.string(), database, out) + print(glu.string(), about, out);
  out << "checked " << kincs.string() << " (" << database.records
      << (database.records == 1 ? " record" : " records") << ") and " << glu.string() << " ("
      << about.records << (about.records == 1 ? " row" : " rows") << "): ";
  if (findings == 0) {
    out << "clean\n";
  } else {
    out << findings << (findings == 1 ? " finding\n" : " findings\n");
  }
  out.flush();
  return findings == 0 ? 0 : 1;
}

}  // namespace ventrask
