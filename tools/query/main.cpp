// ventrask-query: prints the lines of kincs.csv that match the given filters, as CSV.
#include <iostream>
#include <string>
#include <vector>

#include "line_query.h"
#include "query_options.h"
#include "stats_query.h"

int main(int argc, char** argv) {
  // Has to come before the first output. The C++ streams then buffer apart from C stdio, so printf
  // output mixed in could appear out of order.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = ventrask::parseQueryOptions(args);
  // Errors come before help and version: "--help --bogus" exits 2 without printing the help.
  if (auto* error = std::get_if<ventrask::OptionError>(&parsed)) {
    std::cerr << "ventrask-query: " << error->message << "\n"
              << "Try 'ventrask-query --help' for the options.\n";
    return 2;
  }
  const auto& options = std::get<ventrask::QueryOptions>(parsed);
  if (options.help) {
    std::cout << ventrask::kQueryHelp;
    return 0;
  }
  if (options.version) {
    std::cout << "ventrask-query " VENTRASK_VERSION "\n";
    return 0;
  }
  // A bare --stats holds an empty text but still counts as given, so it lands here too.
  if (options.stats) return ventrask::runStatsQuery(options, std::cout, std::cerr);
  return ventrask::runQuery(options, std::cout, std::cerr);
}
