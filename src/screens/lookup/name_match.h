// The name search: one pass collecting the records whose names match (domain/line_match.h).
#pragma once

#include <string_view>

#include "domain/line_match.h"

namespace ventrask {

struct App;
class LineRecordCopy;

// One full pass over the line database: the HitList becomes the positions of the matching
// records, in file order. firstMatch, when given, receives a copy of the first matching record.
void findNames(App& app, std::string_view text, LineRecordCopy* firstMatch = nullptr);

}  // namespace ventrask
