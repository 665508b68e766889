// GET /export/lines.xlsx: the lines that pass the download form's filters (those of
// /export/lines.csv) as an XLSX workbook. The workbook of every line is made once per
// snapshot and kept; a filtered one is made for its request. A filter that cannot be read
// is a 400 page.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "api/http_exchange.h"
#include "domain/line_snapshot.h"

namespace ventrask {

class XlsxExportService : public http::Service {
 public:
  explicit XlsxExportService(std::shared_ptr<const LineSnapshotSource> source);
  std::optional<http::Response> handle(const http::Request& request) const override;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;

 private:
  std::shared_ptr<const LineSnapshotSource> source_;
  mutable std::mutex mutex_;
  mutable std::weak_ptr<const LineSnapshot> keptSnapshot_;
  mutable http::Body kept_;
};

}  // namespace ventrask
