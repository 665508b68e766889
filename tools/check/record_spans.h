// The reader's view of a file: where each record begins, as the FieldScanner that
// LineDatabase and AboutText read with walks the fields (a LF alone is no line end for it,
// and a record with a field too many or too few moves every later one). Numeric fields keep
// the text they were read from, which the records themselves no longer show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ventrask {

struct RecordSpan {
  std::size_t start = 0;
  std::vector<std::string> numberTexts;  // the numeric fields, in file order
};

// The records up to the end of the data, at most maxRecords of them: textFields text fields
// followed by numberFields numeric ones.
std::vector<RecordSpan> readRecordSpans(std::string_view bytes, int textFields, int numberFields,
                                        int maxRecords);

}  // namespace ventrask
