// The name search: the shared hit pass with the name rule, reporting progress.
#include "screens/lookup/name_match.h"

#include "app/hit_pass.h"

namespace ventrask {

void findNames(App& app, std::string_view text, LineRecordCopy* firstMatch) {
  collectHits(
      app, [text](const LineRecord& r) { return nameMatches(r.name, text); }, PassReport::Progress,
      firstMatch);
}

}  // namespace ventrask
