// Ending the program ("/" at a wait for a key, "Terminate program", closing the window, the
// end of a script) unwinds to main by this one exception type; nothing else throws.
#pragma once

namespace ventrask {

struct ProgramEnd {};

}  // namespace ventrask
