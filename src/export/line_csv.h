// The lines of kincs.csv as CSV, for every front end that hands them out (ventrask-query,
// the server's download): the filter a line must pass, and the header and rows in one
// fixed column order, each row with its Payne score and subunits as the record view
// computes them. The callers run the pass; this module only decides and writes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "data/line_database.h"
#include "data/reference_data.h"
#include "domain/payne_score.h"

namespace ventrask {

// The filters of a query, all in the file's Windows-1252 form; a line passes when it meets
// every one given.
struct LineFilter {
  std::optional<std::string> namePrefix;  // the lookup's rule
  std::array<std::string, 7> alleles;     // by Locus, as an AlleleSelection; empty: no condition
  bool anyAllele = false;                 // the allele search's rule, when any code is given
  std::optional<std::string> country;     // the list by country's rule
  std::optional<std::unordered_set<std::string>> names;  // the name is exactly one of these

  bool matches(const LineRecord& record) const;
};

// The locus of a name such as "Glu-B1", in any case; 0 when none.
int locusNamed(std::string_view name);

// A single-precision value with seven significant digits, as printf's %.7g writes it.
void appendSevenDigits(std::string& out, float value);

// The header row, then one row per match, appended to out (UTF-8).
void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, int position, const LineRecord& record,
                  const PayneResult& payne);

// The Payne score depends only on the three HMW alleles; a file holds few distinct triples,
// so each is worked out once per run.
class PayneScores {
 public:
  explicit PayneScores(const ReferenceData& refs) : refs_(refs) {}

  const PayneResult& of(const LineRecord& record);

 private:
  const ReferenceData& refs_;
  std::string key_;
  std::unordered_map<std::string, PayneResult> known_;
};

}  // namespace ventrask
