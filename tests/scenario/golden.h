// Golden dumps: a screen compared with a dump kept in tests/scenario/golden/, which the replay
// itself wrote from the script of the same name there (golden/NAME.txt writes NAME.dump).
// What is compared is what the user sees: the console's characters and colours and every
// panel's place, size, slots, caption and drawing operations, bottom first; not the input
// state (mouse, last click, cursor) nor the panels' handles, so that a screen reached by
// another way still matches. To make a golden again after a deliberate change to its screen:
//   cd data/sample && ../../build/ventrask-replay ../../tests/scenario/golden/NAME.txt
// and read its diff before committing it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "scenario/harness.h"

namespace ventrask::test {

// Success when the dump shows what golden/NAME.dump shows; otherwise the first difference.
::testing::AssertionResult showsGolden(const Dump& dump, std::string_view name);

}  // namespace ventrask::test
