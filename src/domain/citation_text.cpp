#include "domain/citation_text.h"

#include <algorithm>

#include "data/numeric_value.h"
#include "data/reference_data.h"

namespace ventrask {
namespace {

constexpr int kFullCitation = 3;

}  // namespace

int referenceEntryWithNumber(const ReferenceData& refs, int referenceNumber) {
  for (int i = 1; i <= refs.referenceCount(); ++i) {
    if (numericValue(refs.reference(i, 1)) == referenceNumber) return i;
  }
  return 0;
}

std::vector<CitationLine> citationLines(std::string_view f) {
  const std::size_t length = f.size();
  if (length < 200) return {{false, f}};
  // A citation of exactly 200 characters fits the first line whole and leaves an empty
  // continuation after the five blanks.
  if (length <= 400)
    return {{false, f.substr(0, 201)}, {true, f.substr(std::min<std::size_t>(201, length))}};
  return {{false, f.substr(0, 200)}, {true, f.substr(200, 200)}, {true, f.substr(400)}};
}

std::string_view fullCitation(const ReferenceData& refs, int referenceNumber) {
  const int entry = referenceEntryWithNumber(refs, referenceNumber);
  return entry == 0 ? std::string_view{} : std::string_view{refs.reference(entry, kFullCitation)};
}

}  // namespace ventrask
