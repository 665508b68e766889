#include "api/data_services.h"

#include <string>

#include <nlohmann/json.hpp>

#include "api/brapi_envelope.h"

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

// A BrAPI answer's empty metadata.status holds the warning instead (copied: only a file in
// an odd state pays for it).
void addWarning(http::Response& answer, const std::string& warning) {
  if (answer.contentType != brapi::kJsonType || answer.status != 200) return;
  const std::string& body = *answer.body;
  const std::string empty = R"("status":[])";
  const auto at = body.find(empty);
  if (at == std::string::npos) return;
  std::string text = body.substr(0, at) + R"("status":[{"message":)" +
                     nlohmann::json(warning).dump() + R"(,"messageType":"WARNING"}])" +
                     body.substr(at + empty.size());
  answer.body = http::bodyOf(std::move(text));
}

}  // namespace

DataServices::DataServices(std::shared_ptr<const LineSnapshotSource> lines, ApiSettings settings)
    : lines_(lines),
      settings_(std::move(settings)),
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
  const bool preflighted = answer.has_value();
  for (auto it = services_.begin(); !answer && it != services_.end(); ++it)
    answer = (*it)->handle(request);
  if (!answer) return answer;
  if (!preflighted && answer->status < 300) {
    // A file of more or fewer records than the program reads is served as the program
    // reads it, and says so (an empty one is 503 at the services).
    const auto snapshot = lines_->current();
    if (snapshot && snapshot->answerable() && !snapshot->warning.empty())
      addWarning(*answer, snapshot->warning);
  }
  answer->headers.emplace_back("Access-Control-Allow-Origin", "*");
  return answer;
}

}  // namespace ventrask
