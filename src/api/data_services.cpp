#include "api/data_services.h"

#include <string>

namespace ventrask {

namespace {

http::Response preflight(std::vector<std::string_view> methods) {
  methods.push_back("OPTIONS");
  http::Response answer;
  answer.status = 204;
  answer.headers.emplace_back("Access-Control-Allow-Methods", http::methodList(methods));
  answer.headers.emplace_back("Access-Control-Allow-Headers",
                              "Content-Type, Authorization, Accept");
  answer.headers.emplace_back("Access-Control-Max-Age", "86400");
  answer.headers.emplace_back("Allow", http::methodList(methods));
  return answer;
}

}  // namespace

DataServices::DataServices(std::shared_ptr<const LineSnapshotSource> lines, ApiSettings settings)
    : settings_(std::move(settings)),
      brapi_(lines),
      csv_(lines),
      stats_(lines),
      linePages_(brapi_.lines(), settings_),
      xlsx_(lines),
      services_{&brapi_, &csv_, &stats_, &linePages_, &xlsx_} {}

std::vector<std::string_view> DataServices::methodsAt(std::string_view path) const {
  for (const http::Service* service : services_) {
    auto methods = service->methodsAt(path);
    if (!methods.empty()) return methods;
  }
  return {};
}

std::optional<http::Response> DataServices::handle(const http::Request& request) const {
  std::optional<http::Response> answer;
  if (request.method == "OPTIONS") {
    if (auto methods = methodsAt(request.path); !methods.empty()) answer = preflight(methods);
  }
  for (auto it = services_.begin(); !answer && it != services_.end(); ++it)
    answer = (*it)->handle(request);
  if (answer) answer->headers.emplace_back("Access-Control-Allow-Origin", "*");
  return answer;
}

}  // namespace ventrask
