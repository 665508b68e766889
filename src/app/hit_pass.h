// The one pass over the line database that the searches share: it reads every one of the
// RecordCount positions into the current record (the empty records beyond the end of a short
// file included) and refills the HitList, in file order, with the positions that match.
#pragma once

#include <optional>

#include "app/app.h"
#include "app/pass_progress.h"

namespace ventrask {

enum class PassReport {
  None,      // the pass is followed by a list that reports its own progress
  Progress,  // the frame may be shown during the pass (PassProgress)
};

// firstMatch, when given, receives a copy of the first matching record (the current record
// is overwritten by every later read of the pass).
template <class Matches>
void collectHits(App& app, Matches matches, PassReport report,
                 LineRecordCopy* firstMatch = nullptr) {
  app.hits.clear();
  std::optional<PassProgress> progress;
  if (report == PassReport::Progress) progress.emplace(app.input);
  app.db.open();
  for (int position = 1; position <= kRecordCount; ++position) {
    app.db.next(app.record);
    if (matches(app.record)) {
      if (firstMatch && app.hits.count() == 0) firstMatch->assign(app.record);
      app.hits.add(position);
    }
    if (progress) progress->at(position);
  }
  app.db.close();
}

}  // namespace ventrask
