#include "domain/name_case.h"

namespace ventrask {

std::string upperCaseName(std::string_view windows1252) {
  std::string out(windows1252);
  for (char& c : out) {
    const unsigned char b = static_cast<unsigned char>(c);
    unsigned char upper = b;
    if (b >= 'a' && b <= 'z') upper = static_cast<unsigned char>(b - 0x20);
    else if (b >= 0xE0 && b <= 0xFE && b != 0xF7) upper = static_cast<unsigned char>(b - 0x20);
    else if (b == 0x9A) upper = 0x8A;
    else if (b == 0x9C) upper = 0x8C;
    else if (b == 0x9E) upper = 0x8E;
    else if (b == 0xFF) upper = 0x9F;
    c = static_cast<char>(upper);
  }
  return out;
}

}  // namespace ventrask
