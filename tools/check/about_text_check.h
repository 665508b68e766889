// The checks of glu.txt: its layout as rows of three fields (layout_check.h), then each of the
// 107 rows as AboutText reads it: a layout code that is none of the forms the about pages
// draw by, and a point size that is not a number.
#pragma once

#include <filesystem>
#include <string_view>

#include "line_database_check.h"

namespace ventrask {

FileCheck checkAboutText(const std::filesystem::path& file, std::string_view bytes);

}  // namespace ventrask
