/*
 * Walks the bytes with one FieldScanner, so a record begins exactly where the last field of the
 * one before it ended.
 */
#include "record_spans.h"

#include "data/field_scanner.h"

namespace ventrask {

std::vector<RecordSpan> readRecordSpans(std::string_view bytes, int textFields, int numberFields,
                                        int maxRecords) {
  std::vector<RecordSpan> spans;
  FieldScanner scanner(bytes.data(), bytes.data() + bytes.size());
  std::string text;
  while (!scanner.exhausted() && static_cast<int>(spans.size()) < maxRecords) {
    RecordSpan span;
    span.start = static_cast<std::size_t>(scanner.position() - bytes.data());
    // The texts are read only to move the scanner past them; one buffer serves for each and its
    // content is dropped.
    for (int f = 0; f < textFields; ++f) scanner.readText(text);
    span.numberTexts.reserve(numberFields);
    for (int f = 0; f < numberFields; ++f) span.numberTexts.emplace_back(scanner.readNumberText());
    spans.push_back(std::move(span));
  }
  return spans;
}

}  // namespace ventrask
