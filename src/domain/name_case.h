// Upper-casing a name the way the name search does, in Windows-1252: every lower-case letter
// to its capital (a-z, à-þ except ÷, š->Š, œ->Œ, ž->Ž, ÿ->Ÿ); ß has no single capital and stays.
#pragma once

#include <string>
#include <string_view>

namespace ventrask {

std::string upperCaseName(std::string_view windows1252);

}  // namespace ventrask
