// The embedded item list: the reference tables as one numbered list of texts, generated at
// build time from the data files under data/ by tools/embed-tables, which checks every count.
#pragma once

#include <string_view>

namespace ventrask {

int embeddedItemCount();  // 1751
// Item n (1-based, in stored order); any n outside 1..count gives the empty text.
std::string_view embeddedItem(int n);

}  // namespace ventrask
