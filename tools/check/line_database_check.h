// The checks of kincs.csv: its layout (layout_check.h), then every record the browser shows,
// as LineDatabase reads it: allele codes against their catalogues, the origin against the
// country list, the source count and numbers, the PSS values, and the order and uniqueness
// of the names. Records read from shifted fields are left to the layout findings.
#pragma once

#include <filesystem>
#include <string_view>

#include "checked_part.h"
#include "data/line_database.h"
#include "data/reference_data.h"
#include "finding.h"

namespace ventrask {

struct FileCheck {
  int records = 0;             // as the file holds them, up to as many as the browser reads
  long long linesNeverRead = 0;  // past the last record the browser reads
  Findings findings;
};

// A record of kincs.csv: eight text fields, ten numeric ones; the browser reads 8479.
inline constexpr RecordFields kLineDatabaseFields{8, 10, kRecordCount};

// part: what readCheckedPart read of file, which LineDatabase reads again.
FileCheck checkLineDatabase(const std::filesystem::path& file, const CheckedPart& part,
                            const ReferenceData& refs);

// The country of the list nearest to a misspelt origin (edit distance, case ignored; the
// first of equally near ones).
std::string nearestCountry(std::string_view origin, const ReferenceData& refs);

}  // namespace ventrask
