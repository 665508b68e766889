// The name search: a record matches when its name begins with the search text, byte for
// byte and case-sensitively, so a name shorter than the text never matches.
#pragma once

#include <string_view>

namespace ventrask {

struct App;
struct LineRecord;

inline bool nameMatches(std::string_view name, std::string_view text) {
  return name.starts_with(text);
}

// One full pass over the line database: the HitList becomes the positions of the matching
// records, in file order. firstMatch, when given, receives the first matching record.
void findNames(App& app, std::string_view text, LineRecord* firstMatch = nullptr);

}  // namespace ventrask
