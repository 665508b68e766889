#include "screens/search/allele_search.h"

#include "app/hit_pass.h"
#include "domain/line_match.h"
#include "screens/search/line_list_view.h"

namespace ventrask {

void findAlleleHits(App& app) {
  const AlleleSelection& selection = app.selection;
  collectHits(
      app, [&selection](const LineRecord& r) { return allelesMatch(r, selection); },
      PassReport::None);
}

void showAlleleSearchResults(App& app) {
  findAlleleHits(app);
  LineListView view(app, kAlleleSearchListSettings);
  // Every way out of the result list, Other included, ends it.
  view.show();
  view.close();
}

}  // namespace ventrask
