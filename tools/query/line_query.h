// ventrask-query's pass: one full pass of LineDatabase over kincs.csv, as the screens make it,
// keeping the positions whose record passes every filter, each printed as one CSV row with
// its Payne score and subunits computed as the record view computes them.
#pragma once

#include <iosfwd>
#include <variant>

#include "data/line_database.h"
#include "export/line_csv.h"
#include "query_options.h"

namespace ventrask {

class LineQuery {
 public:
  // Reads the names file, if any; an error when it cannot be read.
  static std::variant<LineQuery, OptionError> make(const QueryOptions& options);

  bool matches(const LineRecord& record) const;

 private:
  explicit LineQuery(const QueryOptions& options)
      : filter_{options.namePrefix, options.alleles, options.anyAllele, options.country, {}} {}
  LineFilter filter_;
};

// Runs the whole query, printing the CSV on out; problems go to err. Returns the exit status:
// 0 done, 2 when the options are bad or a file cannot be read.
int runQuery(const QueryOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ventrask
