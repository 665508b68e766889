// The germplasmDbId of a line, derived from the line itself so that it names the same line
// whatever is added, removed or edited elsewhere in kincs.csv: its name, written with only the
// characters a URL carries as they are (A-Z a-z 0-9 - .), a blank as "_" and every other byte
// of the Windows-1252 name as "~" and two upper-case hex digits; the second and later records
// of the same name add "~~" and their rank among the records of that name (2, 3, ...), and a
// line without a name is "~~" and its rank among those. Different lines never share an id, and
// an id is read back without a table.
#pragma once

#include <string>
#include <string_view>

namespace ventrask::brapi {

// rank: 1 for the first record (in file order) with that name, 2 for the next, ...
std::string stableGermplasmId(std::string_view windows1252Name, int rank);

}  // namespace ventrask::brapi
