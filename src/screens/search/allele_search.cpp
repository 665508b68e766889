#include "screens/search/allele_search.h"

#include "domain/line_match.h"
#include "screens/search/line_list_view.h"

namespace ventrask {

bool matchesSelection(const LineRecord& record, const AlleleSelection& selection) {
  return allelesMatch(record, selection);
}

void findAlleleHits(App& app) {
  app.hits.clear();
  app.db.open();
  for (int r = 1; r <= kRecordCount; ++r) {
    app.db.next(app.record);
    if (matchesSelection(app.record, app.selection)) app.hits.add(r);
  }
  app.db.close();
}

void showAlleleSearchResults(App& app) {
  findAlleleHits(app);
  LineListView view(app, kAlleleSearchListSettings);
  // Every way out of the result list, Other included, ends it.
  view.show();
  view.close();
}

}  // namespace ventrask
