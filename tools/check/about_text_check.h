// The checks of glu.txt: its layout as rows of three fields (layout_check.h), then each of the
// 107 rows as AboutText reads it: a layout code that is none of the forms the about pages
// draw by, and a point size that is not a number.
#pragma once

#include <filesystem>
#include <string_view>

#include "data/about_text.h"
#include "line_database_check.h"

namespace ventrask {

// A row of glu.txt: three text fields; the browser reads 107.
inline constexpr RecordFields kAboutTextFields{3, 0, kAboutRowsRead};

FileCheck checkAboutText(const std::filesystem::path& file, const CheckedPart& part);

}  // namespace ventrask
