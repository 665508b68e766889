// The citation printer looks the reference up by the numeric value of each entry's number
// field (entries are in bibliographic order, so a number is never an index) and prints its
// full citation in up to three lines: the first line of a long citation keeps 201
// characters when it fits in two lines, 200 when it needs three, and every continuation
// line starts after five blanks printed in the panel's current font.
#include "screens/info/citation_printer.h"

#include <algorithm>

#include "app/app.h"
#include "data/numeric_value.h"

namespace ventrask {
namespace {

constexpr int kFullCitation = 3;
constexpr std::string_view kIndent = "     ";

int entryWithNumber(const ReferenceData& refs, int referenceNumber) {
  for (int i = 1; i <= refs.referenceCount(); ++i) {
    if (numericValue(refs.reference(i, 1)) == referenceNumber) return i;
  }
  return 0;
}

}  // namespace

std::vector<CitationLine> citationLines(std::string_view f) {
  const std::size_t length = f.size();
  if (length < 200) return {{false, f}};
  // A citation of exactly 200 characters fits the first line whole and leaves an empty
  // continuation after the five blanks.
  if (length <= 400)
    return {{false, f.substr(0, 201)}, {true, f.substr(std::min<std::size_t>(201, length))}};
  return {{false, f.substr(0, 200)}, {true, f.substr(200, 200)}, {true, f.substr(400)}};
}

std::string_view fullCitation(const ReferenceData& refs, int referenceNumber) {
  const int entry = entryWithNumber(refs, referenceNumber);
  return entry == 0 ? std::string_view{} : std::string_view{refs.reference(entry, kFullCitation)};
}

void printCitation(App& app, int referenceNumber) {
  const int entry = entryWithNumber(app.refs, referenceNumber);
  if (entry == 0) return;
  for (const CitationLine& line : citationLines(app.refs.reference(entry, kFullCitation))) {
    if (line.indented) app.display.print(kIndent);
    app.display.print(line.text);
    app.display.endLine();
  }
}

}  // namespace ventrask
