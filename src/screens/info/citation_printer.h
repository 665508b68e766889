// The citation printer: prints the full citation of a reference (domain/citation_text.h) into
// the drawing target in its current font and colours, in its printed lines, each continuation
// line after five blanks in the panel's current font.
#pragma once

#include "domain/citation_text.h"

namespace ventrask {

struct App;

void printCitation(App& app, int referenceNumber);

}  // namespace ventrask
