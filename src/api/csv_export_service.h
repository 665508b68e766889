// GET /export/lines.csv: the lines of kincs.csv that pass the query tool's filters, as the
// very CSV ventrask-query prints (src/export writes both). The parameters are the tool's
// filters: name (a name prefix), allele=LOCUS=CODE (repeatable, one per locus) and country,
// in UTF-8 and matched in their Windows-1252 form. The rows come from the shared snapshot of
// LineSnapshotSource, so a download does not read the file again unless it changed.
#pragma once

#include <memory>
#include <optional>

#include "api/http_exchange.h"
#include "domain/line_snapshot.h"

namespace ventrask {

class CsvExportService : public http::Service {
 public:
  explicit CsvExportService(std::shared_ptr<const LineSnapshotSource> source);
  std::optional<http::Response> handle(const http::Request& request) const override;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;

 private:
  std::shared_ptr<const LineSnapshotSource> source_;
};

}  // namespace ventrask
