// The checks of kincs.csv: its layout (layout_check.h), then every record the browser shows,
// as LineDatabase reads it: allele codes against their catalogues, the origin against the
// country list, the source count and numbers, the PSS values, and the order and uniqueness
// of the names. Records read from shifted fields are left to the layout findings.
#pragma once

#include <filesystem>
#include <string_view>

#include "data/reference_data.h"
#include "finding.h"

namespace ventrask {

struct FileCheck {
  int records = 0;  // as the file holds them, however many the browser reads
  Findings findings;
};

// bytes: the file's content, which LineDatabase reads again from file.
FileCheck checkLineDatabase(const std::filesystem::path& file, std::string_view bytes,
                            const ReferenceData& refs);

// The country of the list nearest to a misspelt origin (edit distance, case ignored; the
// first of equally near ones).
std::string nearestCountry(std::string_view origin, const ReferenceData& refs);

}  // namespace ventrask
