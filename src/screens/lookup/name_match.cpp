// The name search's pass reads every one of the RecordCount positions into the current
// record, the empty records beyond the end of a short file included.
#include "screens/lookup/name_match.h"

#include "app/app.h"
#include "screens/lookup/pass_progress.h"

namespace ventrask {

void findNames(App& app, std::string_view text, LineRecord* firstMatch) {
  app.hits.clear();
  PassProgress progress(app.input);
  app.db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    app.db.next(app.record);
    if (nameMatches(app.record.name, text)) {
      if (firstMatch && app.hits.count() == 0) *firstMatch = app.record;
      app.hits.add(position);
    }
    progress.at(position);
  }
  app.db.close();
}

}  // namespace ventrask
