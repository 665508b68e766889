// The findings about a file's layout, common to kincs.csv and glu.txt: lines whose field
// count is not the record's, LF-only line ends, a Ctrl-Z before the end, a quote that never
// closes, a record count other than the one the browser reads (or the lines past the last
// record it reads), and the records that the reader takes from shifted fields.
#pragma once

#include <string_view>
#include <vector>

#include "checked_part.h"
#include "finding.h"
#include "line_index.h"
#include "line_shapes.h"
#include "record_spans.h"

namespace ventrask {

struct RecordLayout {
  int fieldsPerRecord = 0;
  int expectedRecords = 0;
  std::string_view record;  // "record" or "row"
};

// Adds the findings; returns, for records 1..min(count, expected) (index 0 unused), whether
// the reader reads the record as written: from the start of a line that holds exactly its
// fields and ends where the reader sees a line end. The contents of the others are the
// layout findings' consequences, not worth findings of their own.
std::vector<bool> checkLayout(const CheckedPart& part, const FileShape& shape,
                              const std::vector<RecordSpan>& spans, const LineIndex& lines,
                              const RecordLayout& layout, Findings& findings);

}  // namespace ventrask
