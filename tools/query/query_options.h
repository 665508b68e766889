// The command line of ventrask-query: each filter at most once (--allele once per locus),
// given as "--option VALUE" or "--option=VALUE". Texts typed in UTF-8 are matched in their
// Windows-1252 form, as the file stores them.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ventrask {

struct QueryOptions {
  std::filesystem::path dir = ".";
  std::optional<std::string> namePrefix;
  std::array<std::string, 7> alleles;  // by Locus, as an AlleleSelection; empty: no condition
  bool anyAllele = false;
  std::optional<std::string> country;
  std::optional<std::filesystem::path> namesFile;
  bool help = false;
  bool version = false;
  bool xlsx = false;   // --format xlsx: the lines as a workbook on standard output
  bool excel = false;  // --excel: the CSV with a byte-order mark and formula guards
  // --stats[=TABLE]: the collection statistics instead of the lines ("" for every table).
  std::optional<std::string> stats;
  std::optional<std::string> species;   // --species all|bread|durum, with --stats
  std::optional<std::string> compare;   // --compare LOCUS=CODE, with --stats
  std::optional<std::string> minLines;  // --min N, with --stats
};

struct OptionError {
  std::string message;
};

std::variant<QueryOptions, OptionError> parseQueryOptions(const std::vector<std::string>& args);

extern const char* const kQueryHelp;

}  // namespace ventrask
