// The termination notice: the contact panel, then the program ends after a key.
#pragma once

namespace ventrask {

struct App;

[[noreturn]] void terminateProgram(App& app);

}  // namespace ventrask
