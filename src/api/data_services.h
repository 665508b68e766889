// The data services as the server sees them: the BrAPI web API and the CSV download behind one
// door, asked in turn. This is the one place answers leave the data services, so what every
// answer needs is added here once: the CORS header that lets a page of any origin read the
// public, read-only data (no credentials are ever involved), and the preflight answer to an
// OPTIONS request at an address a service serves, with the methods that service takes there.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "api/api_settings.h"
#include "api/brapi_service.h"
#include "api/csv_export_service.h"
#include "api/http_exchange.h"
#include "api/line_pages_service.h"
#include "api/stats_service.h"
#include "api/xlsx_export_service.h"
#include "domain/line_snapshot.h"

namespace ventrask {

class DataServices : public http::Service {
 public:
  DataServices(std::shared_ptr<const LineSnapshotSource> lines, ApiSettings settings = {});

  std::optional<http::Response> handle(const http::Request& request) const override;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;

 private:
  ApiSettings settings_;
  BrapiService brapi_;
  CsvExportService csv_;
  StatsService stats_;
  LinePagesService linePages_;
  XlsxExportService xlsx_;
  std::vector<const http::Service*> services_;
};

}  // namespace ventrask
