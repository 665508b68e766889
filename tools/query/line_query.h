// ventrask-query's pass: one full pass of LineDatabase over kincs.csv, as the screens make it,
// keeping the positions whose record passes every filter, each printed as one CSV row with
// its Payne score and subunits computed as the record view computes them.
#pragma once

#include <iosfwd>
#include <string>
#include <unordered_set>
#include <variant>

#include "data/line_database.h"
#include "data/reference_data.h"
#include "domain/payne_score.h"
#include "query_options.h"

namespace ventrask {

class LineQuery {
 public:
  // Reads the names file, if any; an error when it cannot be read.
  static std::variant<LineQuery, OptionError> make(const QueryOptions& options);

  bool matches(const LineRecord& record) const;

 private:
  explicit LineQuery(const QueryOptions& options) : options_(options) {}
  QueryOptions options_;
  bool useNames_ = false;
  std::unordered_set<std::string> names_;
};

// A single-precision value with seven significant digits, as printf's %.7g writes it.
void appendSevenDigits(std::string& out, float value);

// The header row, then one row per match, appended to out (UTF-8).
void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, int position, const LineRecord& record,
                  const PayneResult& payne);

// Runs the whole query, printing the CSV on out; problems go to err. Returns the exit status:
// 0 done, 2 when the options are bad or a file cannot be read.
int runQuery(const QueryOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ventrask
