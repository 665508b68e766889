// The data services as the server sees them: the BrAPI web API and the CSV download behind one
// door, asked in turn. This is the one place answers leave the data services, so what every
// answer needs is done here once:
// - CORS: every answer lets a page of any origin read the public, read-only data (no
//   credentials are ever involved); an OPTIONS request at an address a service serves gets
//   the preflight answer with the methods that service takes there.
// - Validators: a GET answer carries an ETag made of the snapshot of kincs.csv it was built
//   from (and of this process, since the catalogue is read at start); If-None-Match with it
//   is answered 304 without building anything.
// - Large GET answers are kept per snapshot (answer_cache.h), so they are built once, also
//   when many clients ask for one at once.
// - gzip for every answer over 1 KiB when the client asks for it (Vary: Accept-Encoding).
// - Accept: an answer of a type the client does not take is 406.
// - A WARNING in a BrAPI answer's metadata.status while kincs.csv holds more or fewer
//   records than the program reads, or keeps changing: handed to the BrAPI service, whose
//   envelope writes it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/answer_cache.h"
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
  static constexpr std::size_t kSmallestGzipped = 1024;

  DataServices(std::shared_ptr<const LineSnapshotSource> lines, const ApiSettings& settings = {});

  std::optional<http::Response> handle(const http::Request& request) const override;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;
  // How many times an answer that may be kept was built by its first asker (a statistic).
  std::size_t keptAnswerBuilds() const { return cache_.buildsStarted(); }

 private:
  std::optional<http::Response> answer(const http::Request& request) const;
  std::string entityTag(const FileKey& snapshot) const;

  std::shared_ptr<const LineSnapshotSource> lines_;
  std::string process_;  // tells this process's tags from another's
  BrapiService brapi_;
  CsvExportService csv_;
  StatsService stats_;
  LinePagesService linePages_;
  XlsxExportService xlsx_;
  std::vector<const http::Service*> services_;
  mutable http::AnswerCache cache_;
};

}  // namespace ventrask
