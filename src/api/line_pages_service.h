// The pages of the lines, server-rendered (no script): GET /lines/{germplasmDbId} (one line,
// with its canonical address, the PUI), /lines/{germplasmDbId}.csv (its CSV row under the
// header) and /lines (the download form's filters, a page of matching lines at a time).
// Ids are the web API's own (brapi::germplasmId / positionOf over the same lines), so a
// page and its germplasm name the same line. A filter that cannot be read is a 400 page.
#pragma once

#include <optional>

#include "api/api_settings.h"
#include "api/brapi_lines.h"
#include "api/http_exchange.h"

namespace ventrask {

class LinePagesService : public http::Service {
 public:
  LinePagesService(const BrapiLinesCache& lines, ApiSettings settings);
  std::optional<http::Response> handle(const http::Request& request) const override;
  std::vector<std::string_view> methodsAt(std::string_view path) const override;

 private:
  http::Response linePage(const http::Request& request, std::string_view id, bool csv) const;
  http::Response listPage(const http::Request& request) const;

  const BrapiLinesCache& lines_;
  ApiSettings settings_;
};

// The PUI of a germplasm, as the web API gives it: under the public address of the settings
// (--public-url, or the listen address and base path), never from the request.
std::string germplasmPuiOf(const ApiSettings& settings, std::string_view germplasmDbId);

}  // namespace ventrask
