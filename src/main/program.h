// The program: start-up, then the main menu loop until the program ends (by ProgramEnd).
#pragma once

namespace ventrask {

struct App;

// Runs the program; returns only by throwing ProgramEnd.
[[noreturn]] void runProgram(App& app);

}  // namespace ventrask
