// How a file's text appears in a finding: in double quotes, Windows-1252 turned into UTF-8,
// and control bytes as \xNN so that every finding stays on one line.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

std::string shown(std::string_view bytes);

// A text that is wholly one number of the kind the reader converts: an optional sign,
// digits with an optional decimal point, an optional exponent.
bool isNumberText(std::string_view text);

}  // namespace ventrask
