/*
 * Builds an id byte by byte from a name, then adds a rank where the name alone would not tell
 * lines apart.
 */
#include "api/germplasm_id.h"

namespace ventrask::brapi {

std::string stableGermplasmId(std::string_view name, int rank) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  id.reserve(name.size() + 4);
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.') {
      id += c;
    } else if (c == ' ') {
      id += '_';
    } else {
      // A "_" in a name also comes here and becomes "~5F", so it is not confused with a blank.
      id += '~';
      id += kHex[byte >> 4];
      id += kHex[byte & 15];
    }
  }
  // "~~" never comes from a name: a name's "~" is written "~7E".
  if (rank > 1 || name.empty()) id += "~~" + std::to_string(rank);
  return id;
}

}  // namespace ventrask::brapi
