/*
 * Turns the argument list into one QueryOptions, or into the first OptionError met. The loop takes
 * one option per turn, with its value after an equals sign or, for options that need one, from the
 * next argument. Options that may stand only once are tested against what is already stored.
 * Combinations that exclude each other are checked after the loop, so the order in which they were
 * given does not matter. The name prefix, the country and the allele codes pass through typedText
 * on their way in, while the statistics values are kept as given.
 */
#include "query_options.h"

#include <string_view>

#include "data/locus.h"
#include "export/line_csv.h"
#include "display/windows1252_utf8.h"

namespace ventrask {

// Plain text that is not derived from the parser: a change to an option, a default or the record
// count has to be repeated here by hand.
const char* const kQueryHelp =
    "Usage: ventrask-query [--dir DIR] [FILTER...]\n"
    "\n"
    "Prints the lines of DIR/kincs.csv that match every filter given, as CSV (RFC 4180,\n"
    "UTF-8, CR LF line ends) on standard output, with a header row. The file is read as the\n"
    "browser reads it: 8479 records, positions counted from 1. Without filters every\n"
    "position is printed.\n"
    "\n"
    "Filters (each at most once, --allele once per locus):\n"
    "  --name PREFIX        the name begins with PREFIX, byte for byte and case-sensitive\n"
    "                       (the accession lookup; it does not upper-case the text for you)\n"
    "  --allele LOCUS=CODE  the allele field of LOCUS is exactly CODE, as a whole text (a\n"
    "                       field \"b/c\" is found by b/c only); LOCUS is one of Glu-A1,\n"
    "                       Glu-B1, Glu-D1, Glu-A3, Glu-B3, Glu-D3. As in the allele search,\n"
    "                       only lines with all six allele fields filled can match.\n"
    "  --country NAME       the origin is exactly NAME (the list by country)\n"
    "  --names FILE         the name is exactly one of the lines of FILE (a pasted list;\n"
    "                       CR LF or LF line ends, empty lines skipped)\n"
    "\n"
    "Output:\n"
    "  --format csv|xlsx    CSV (default), or an XLSX workbook written to standard output\n"
    "                       (redirect it to a file): every cell text except the numbers\n"
    "                       (position, Payne score, rmax, ext, source count), a frozen\n"
    "                       header row; a spreadsheet turns nothing into a date or formula\n"
    "  --excel              the CSV for spreadsheets: a UTF-8 byte-order mark, and an\n"
    "                       apostrophe before a field that begins with =, +, -, @, a tab or\n"
    "                       a CR (a lone \"-\" stays), so no cell runs as a formula\n"
    "\n"
    "Statistics (the tables of the server's /stats page, as CSV):\n"
    "  --stats[=TABLE]      every table, each after a line naming it and followed by an\n"
    "                       empty line; or only TABLE (alleles-glu-a1 ... alleles-glu-d3,\n"
    "                       payne-scores, payne-missing, countries, compare), byte for byte\n"
    "                       as /stats/TABLE.csv. Takes --country NAME, and:\n"
    "  --species SPECIES    all (default), bread or durum\n"
    "  --compare LOCUS=CODE the allele the compare table follows (default Glu-D1=d)\n"
    "  --min N              the compare table's countries have at least N lines (default 20)\n"
    "\n"
    "Other options:\n"
    "  --dir DIR            the data folder holding kincs.csv (default: the current folder)\n"
    "  -h, --help           this text\n"
    "  --version            the program's version\n"
    "\n"
    "Texts given in UTF-8 are matched in their Windows-1252 form, as the file stores them.\n"
    "A NUL byte in a field is written as U+FFFD, the replacement character.\n"
    "\n"
    "Columns: position, name, origin, the six alleles (Glu-A1 ... Glu-D3), the subunits of\n"
    "Glu-A1, Glu-B1 and Glu-D1, the Payne score (empty when it is not valid), rmax and ext\n"
    "(empty when 0 or less), and the source numbers separated by blanks.\n"
    "\n"
    "Exit status: 0 done, 2 bad options or a file cannot be read (kincs.csv and the names\n"
    "file must be regular files, not folders, devices or pipes) or the output cannot be\n"
    "written.\n"
    "\n"
    "Example: ventrask-query --dir /usr/share/ventrask --allele Glu-D1=d --country Hungary\n";

namespace {

// Cuts value at its first equals sign, so a code may itself hold one: "Glu-B1=b=c" gives the code
// "b=c". Locus, code and repetition are checked in turn, and options is changed only once they
// have all passed.
std::optional<OptionError> addAllele(QueryOptions& options, std::string_view value) {
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos) {
    return OptionError{"--allele wants LOCUS=CODE, for example Glu-B1=c, not '" +
                       std::string(value) + "'"};
  }
  const std::string_view name = value.substr(0, equals);
  const std::string_view code = value.substr(equals + 1);
  const int locus = locusNamed(name);
  // 0 means that no locus has this name. It is refused before alleles is indexed, so the slots
  // written below belong to real loci.
  if (locus == 0) {
    return OptionError{"--allele: unknown locus '" + std::string(name) +
                       "' (one of Glu-A1, Glu-B1, Glu-D1, Glu-A3, Glu-B3, Glu-D3)"};
  }
  // An empty slot is how alleles shows that a locus has no code yet. An empty code would look the
  // same, and the test for a second one below would miss it.
  if (code.empty()) {
    return OptionError{"--allele: no code given for " + std::string(locusName(locus))};
  }
  if (!options.alleles[locus].empty()) {
    return OptionError{"--allele: " + std::string(locusName(locus)) +
                       " given twice (a locus takes one code)"};
  }
  options.alleles[locus] = typedText(code);
  // Has to be set together with the slot: the check against --stats reads this flag and does not
  // look through the slots.
  options.anyAllele = true;
  return std::nullopt;
}

}  // namespace

std::variant<QueryOptions, OptionError> parseQueryOptions(const std::vector<std::string>& args) {
  QueryOptions options;
  // options.dir is a plain path, not an optional one, so a repeated --dir needs a flag of its own
  // to be noticed.
  bool dirGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> value;
    // Help and version do not end the loop, so a bad option further on is still reported.
    if (option == "-h" || option == "--help") {
      options.help = true;
      continue;
    }
    if (option == "--version") {
      options.version = true;
      continue;
    }
    // Values taken from the next argument are consumed further down and do not reach this test, so
    // "--name -x" looks for names beginning with -x.
    if (!option.starts_with("--")) {
      return OptionError{"unexpected argument '" + option + "' (filters start with --)"};
    }
    // Only the first equals sign splits: "--allele=Glu-D1=d" becomes the option --allele with the
    // value "Glu-D1=d", which addAllele cuts again.
    if (const std::size_t equals = option.find('='); equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    // With a value, as in "--excel=yes", this is passed over and the option ends as unknown below.
    if (option == "--excel" && !value) {
      if (options.excel) return OptionError{"--excel given twice"};
      options.excel = true;
      continue;
    }
    if (option == "--format") {
      if (!value) {
        if (i + 1 >= args.size()) return OptionError{"--format needs a value"};
        value = args[++i];
      }
      if (*value != "csv" && *value != "xlsx")
        return OptionError{"--format is csv or xlsx, not '" + *value + "'"};
      // A repeated --format is no error; the last one counts, and a later csv turns xlsx off
      // again.
      options.xlsx = *value == "xlsx";
      continue;
    }
    if (option == "--stats") {
      if (options.stats) return OptionError{"--stats given twice"};
      // The table is taken only from after the equals sign, as it may be left out: in "--stats
      // countries" the second word is refused as an unexpected argument. Without a table an empty
      // text is stored, which still marks the option as given.
      options.stats = value.value_or("");
      continue;
    }
    const bool statsOption = option == "--species" || option == "--compare" || option == "--min";
    const bool known = option == "--name" || option == "--allele" || option == "--country" ||
                       option == "--names" || option == "--dir" || statsOption;
    // Comes before the value is fetched, so an unknown option at the end of the list is called
    // unknown rather than said to need a value.
    if (!known) return OptionError{"unknown option '" + option + "'"};
    if (!value) {
      // The next argument is taken whatever it looks like: "--name --country" sets the prefix to
      // "--country".
      if (i + 1 >= args.size()) return OptionError{option + " needs a value"};
      value = args[++i];
    }
    auto twice = [&] { return OptionError{option + " given twice"}; };
    if (option == "--name") {
      if (options.namePrefix) return twice();
      options.namePrefix = typedText(*value);
    } else if (option == "--allele") {
      if (auto error = addAllele(options, *value)) return *error;
    } else if (option == "--country") {
      if (options.country) return twice();
      options.country = typedText(*value);
    } else if (statsOption) {
      // The three statistics options differ only in where they are stored, so a reference picks
      // the field and one test for repetition serves them all. The texts are not examined here, so
      // "--min abc" passes this function.
      auto& slot = option == "--species" ? options.species
                   : option == "--compare" ? options.compare
                                           : options.minLines;
      if (slot) return twice();
      slot = *value;
    } else if (option == "--names") {
      if (options.namesFile) return twice();
      options.namesFile = *value;
    } else {
      if (dirGiven) return twice();
      dirGiven = true;
      options.dir = *value;
    }
  }
  // The country is left out on purpose, because --stats takes it as well. These checks run even
  // when --help or --version was given.
  const bool filtersLines = options.namePrefix || options.anyAllele || options.namesFile;
  if (options.stats && filtersLines)
    return OptionError{"--stats takes --country, --species, --compare and --min, no other filter"};
  if (options.xlsx && options.excel)
    return OptionError{"--excel is for the CSV; an XLSX workbook needs no guards"};
  if (options.stats && (options.xlsx || options.excel))
    return OptionError{"--stats prints CSV only"};
  // The line query makes no use of these three, so they are refused rather than silently ignored.
  if (!options.stats && (options.species || options.compare || options.minLines))
    return OptionError{"--species, --compare and --min go with --stats"};
  return options;
}

}  // namespace ventrask
