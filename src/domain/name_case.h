// Upper-casing a name the way the name search does, over Windows-1252 bytes: every lower-case
// letter of the code page becomes its capital (a-z, à-þ but ÷, š, œ, ž, ÿ); ß has no
// single-letter capital and stays, as does every other byte.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

std::string upperCaseName(std::string_view windows1252);

}  // namespace ventrask
