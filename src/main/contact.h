// The contact line of the termination notice. These are labelled samples: a curator puts
// the database's real contact line here.
#pragma once

#include <string_view>

namespace ventrask {

inline constexpr std::string_view kContactLine =
    "Sample Curator One (curator.one@example.org) or Sample Curator Two (curator.two@example.org)";

}  // namespace ventrask
