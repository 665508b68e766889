// The citation printer: finds the ReferenceEntry with a number and prints its full citation
// into the drawing target in its current font and colours, wrapped at about 200 characters.
#pragma once

#include <string_view>
#include <vector>

namespace ventrask {

struct App;
class ReferenceData;

void printCitation(App& app, int referenceNumber);

// The full citation of the reference with that number; empty when no entry has it.
std::string_view fullCitation(const ReferenceData& refs, int referenceNumber);

// One printed line of a citation: continuation lines follow five blanks.
struct CitationLine {
  bool indented = false;
  std::string_view text;
};

// The lines a full citation takes: one below 200 characters, two up to 400, three beyond.
std::vector<CitationLine> citationLines(std::string_view citation);

}  // namespace ventrask
