// The tools' text conversions: the files hold Windows-1252 bytes, the terminal and the CSV
// output speak UTF-8. Each byte maps to one character (code_pages.h), so the way back is
// the same table read in reverse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

std::string windows1252ToUtf8(std::string_view bytes);

// The Windows-1252 bytes of a UTF-8 text, or none when the text is not valid UTF-8 or holds
// a character Windows-1252 has no byte for.
std::optional<std::string> utf8ToWindows1252(std::string_view utf8);

// A text typed by a user (a command-line argument, a line of a pasted list): its
// Windows-1252 form when it is UTF-8 with characters beyond ASCII, otherwise the bytes as
// given, so that names copied from the tools' UTF-8 output find the records they came from.
std::string typedText(std::string_view text);

}  // namespace ventrask
