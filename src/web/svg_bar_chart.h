// A table's chart as inline SVG: one horizontal bar per row (stacked segments when the
// chart has several series), each bar's length proportional to its value on one scale for
// the whole chart, the value written after it. Accessible: role img, a title and a desc
// that say what the chart shows and that the table beside it holds the numbers.
#pragma once

#include <string>

#include "export/stats_tables.h"

namespace ventrask::web {

inline constexpr double kBarAreaWidth = 360;

// id: unique in the page, used for the title's and desc's ids.
void appendBarChart(std::string& out, const StatsTable& table, const StatsChart& chart,
                    const std::string& id);

}  // namespace ventrask::web
