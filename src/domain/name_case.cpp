#include "domain/name_case.h"

#include <cstdint>

namespace ventrask {

namespace {

std::uint8_t upperCaseByte(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return b - 32;
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 32;  // à-þ, but ÷
  switch (b) {
    case 0x9A: return 0x8A;  // š Š
    case 0x9C: return 0x8C;  // œ Œ
    case 0x9E: return 0x8E;  // ž Ž
    case 0xFF: return 0x9F;  // ÿ Ÿ
    default: return b;
  }
}

}  // namespace

std::string upperCaseName(std::string_view windows1252) {
  std::string out(windows1252);
  for (char& c : out) c = static_cast<char>(upperCaseByte(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace ventrask
