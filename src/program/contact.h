// The contact line of the termination notice. These are labelled samples: a curator puts
// the database's real contact line here.
#pragma once

#include <string_view>

namespace ventrask {

inline constexpr std::string_view kContactLine =
    "Sample Curator A (a@example.org) or Sample Curator B (b@example.org)";

}  // namespace ventrask
