// The full citation of a reference and the lines it is printed in: the record views, the
// reference list and the web API all give the same text. References are found by the numeric
// value of each entry's number field (entries are in bibliographic order, so a number is
// never an index).
#pragma once

#include <string_view>
#include <vector>

namespace ventrask {

class ReferenceData;

// The entry (1-based) whose number field reads as that number; 0 when none.
int referenceEntryWithNumber(const ReferenceData& refs, int referenceNumber);

// The full citation of the reference with that number; empty when no entry has it.
std::string_view fullCitation(const ReferenceData& refs, int referenceNumber);

// One printed line of a citation: continuation lines follow five blanks.
struct CitationLine {
  bool indented = false;
  std::string_view text;
};

// The lines a full citation takes: one below 200 characters, two up to 400, three beyond.
// The first line of a long citation keeps 201 characters when it fits in two lines, 200 when
// it needs three.
std::vector<CitationLine> citationLines(std::string_view citation);

}  // namespace ventrask
