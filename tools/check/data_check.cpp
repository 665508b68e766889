/*
 * Runs the whole check of a data folder and turns the findings into a report and an exit status.
 * runCheck reads both files first and stops with status 2 if either read fails; only then does it
 * load the reference data and hand each file to its own checker. A checker returns a FileCheck,
 * which print writes out finding by finding and counted condenses into a phrase for the summary
 * line. The exit status rests on the number of findings, including those counted but not printed.
 */
#include "data_check.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <string>

#include "about_text_check.h"
#include "checked_part.h"
#include "data/about_text.h"
#include "data/line_database.h"
#include "data/reference_data.h"
#include "line_database_check.h"

namespace ventrask {

const char* const kCheckHelp =
    "Usage: ventrask-check [--dir DIR | DIR]\n"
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
    "field starts (CR LF, CR and LF each end a line), then a summary line. Of each kind of\n"
    "finding the first 100 are printed, then one line says how many more there are. Like\n"
    "the browser, the check reads no further than the last record the browser reads: what\n"
    "follows is one finding, with the count of lines never read.\n"
    "\n"
    "Exit status: 0 clean, 1 findings, 2 a file cannot be read or the report cannot be\n"
    "written.\n"
    "\n"
    "Options:\n"
    "  --dir DIR   the data folder (a bare DIR works too)\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

namespace {

// Prints the findings in line order; of each kind only the first Findings::kShownOfOneKind,
// then, in place of the next, one line with how many more there are.
long print(const std::string& name, const FileCheck& check, std::ostream& out) {
  // Tallies the findings met so far by kind, so that a common kind does not use up the allowance
  // of a rare one.
  std::map<std::string, std::size_t> printed;
  for (const Finding& f : check.findings) {
    std::size_t& n = printed[f.kind];
    if (n < Findings::kShownOfOneKind) {
      out << name << ':' << f.line << ": " << f.message << '\n';
    } else if (n == Findings::kShownOfOneKind) {
      // Reached once per kind, at its 101st kept finding, whose own message gives way to this
      // line. With 250 findings of a kind, 100 are printed and this says 150 more; the number
      // comes from count() because the list itself holds no more than 101 of them.
      const long more = check.findings.count(f.kind) - static_cast<long>(Findings::kShownOfOneKind);
      out << name << ':' << f.line << ": " << more << " more "
          << (f.kind.empty() ? "findings" : "\"" + f.kind + "\" findings")
          << " from here on are not shown\n";
    }
    ++n;
  }
  return check.findings.total();
}

// Gives for example "8479 records, then 1 line never read"; the second half appears only when
// lines were left over.
std::string counted(const FileCheck& check, const char* one, const char* many) {
  std::string text = std::to_string(check.records) + " " + (check.records == 1 ? one : many);
  if (check.linesNeverRead > 0)
    text += ", then " + std::to_string(check.linesNeverRead) +
            (check.linesNeverRead == 1 ? " line" : " lines") + " never read";
  return text;
}

}  // namespace

int runCheck(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  const std::filesystem::path kincs = dir / "kincs.csv";
  const std::filesystem::path glu = dir / "glu.txt";
  CheckedPart kincsPart, gluPart;
  std::string kincsError, gluError;
  // Both reads are tried before either result is acted on, so a folder with two unreadable files
  // gets both messages in one run.
  const bool kincsRead =
      readCheckedPart(kincs, kLineDatabaseFields, kincsPart, kincsError);
  const bool gluRead = readCheckedPart(glu, kAboutTextFields, gluPart, gluError);
  if (!kincsRead) err << "ventrask-check: cannot read " << kincs.string() << ": " << kincsError << '\n';
  if (!gluRead) err << "ventrask-check: cannot read " << glu.string() << ": " << gluError << '\n';
  if (!kincsRead || !gluRead) return 2;

  ReferenceData refs;
  refs.load();
  const FileCheck database = checkLineDatabase(kincs, kincsPart, refs);
  // Nothing later uses this part, as the findings hold their own strings, so it is emptied before
  // glu.txt is checked.
  kincsPart = CheckedPart();
  const FileCheck about = checkAboutText(glu, gluPart);
  const long findings = print(kincs.string(), database, out) + print(glu.string(), about, out);
  out << "checked " << kincs.string() << " (" << counted(database, "record", "records") << ") and "
      << glu.string() << " (" << counted(about, "row", "rows") << "): ";
  if (findings == 0) {
    out << "clean\n";
  } else {
    out << findings << (findings == 1 ? " finding\n" : " findings\n");
  }
  out.flush();
  // A failed write leaves the stream in a failed state, so one test after the flush covers the
  // lines written above. A report that was cut short thus ends in 2, whatever was found.
  if (!out) {
    err << "ventrask-check: cannot write the report: " << std::strerror(errno) << '\n';
    return 2;
  }
  return findings == 0 ? 0 : 1;
}

}  // namespace ventrask
