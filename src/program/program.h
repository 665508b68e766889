// The program: start-up, then the main menu loop until the program ends (by ProgramEnd).
// Everything it changes lives in the App it is given, so sessions on separate Apps may run at
// the same time in separate threads.
#pragma once

namespace ventrask {

struct App;

// Runs the program; returns only by throwing ProgramEnd.
[[noreturn]] void runProgram(App& app);

}  // namespace ventrask
