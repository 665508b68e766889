// The state dump: what a user sees and what the program's input state is, as the UTF-8 text
// format "ventrask-dump 1" (console characters and colours, then every open panel bottom
// first with the drawing operations that still show).
#pragma once

#include <string>
#include <string_view>

#include "display/display.h"
#include "display/input.h"

namespace ventrask {

std::string dumpState(const Display& display, const Input& input);

// A Windows-1252 text in double quotes: '"' and '\' escaped with '\', other bytes below 32 as
// \xNN, the rest as UTF-8. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the control characters of the same value, as Windows maps them.
std::string quotedText(std::string_view bytes);

}  // namespace ventrask
