// The two console markers every screen draws: the filled console button and the open console
// frame, a double-line box with blank margins, drawn row by row with a console end line.
#pragma once

#include "display/text_console.h"

namespace ventrask {

void filledButton(TextConsole& console, int colour, int top, int left, int innerRows,
                  int innerColumns);
void openFrame(TextConsole& console, int colour, int top, int left, int innerRows,
               int innerColumns);

}  // namespace ventrask
