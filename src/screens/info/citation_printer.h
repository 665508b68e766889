// The citation printer: finds the ReferenceEntry with a number and prints its full citation
// into the drawing target in its current font and colours, wrapped at about 200 characters.
#pragma once

namespace ventrask {

struct App;

void printCitation(App& app, int referenceNumber);

}  // namespace ventrask
