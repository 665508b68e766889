/*
 * Prints one reference's citation line by line at the drawing target's current position; a number
 * without an entry prints nothing, not even an empty line.
 */
#include "screens/info/citation_printer.h"

#include "app/app.h"

namespace ventrask {
namespace {

constexpr std::string_view kIndent = "     ";

}  // namespace

void printCitation(App& app, int referenceNumber) {
  if (referenceEntryWithNumber(app.refs, referenceNumber) == 0) return;
  for (const CitationLine& line : citationLines(fullCitation(app.refs, referenceNumber))) {
    if (line.indented) app.display.print(kIndent);
    app.display.print(line.text);
    app.display.endLine();
  }
}

}  // namespace ventrask
