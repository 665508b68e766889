#include "platform/server/session_door.h"

#include "platform/server/base_path.h"
#include "platform/server/upgrade_origin.h"

namespace ventrask {

std::optional<std::string_view> SessionDoor::localPath(const Request& req) const {
  return pathBelow(pathOf(req.target()), options_.basePath);
}

std::string_view SessionDoor::tokenOf(const Request& req) {
  const std::string_view target = req.target();
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("token=")) return pair.substr(6);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::optional<Response> SessionDoor::refuseUpgrade(Request& req, const std::string& peer) {
  if (localPath(req) != std::string_view("/session"))
    return plainResponse(req, bhttp::status::not_found, "no WebSocket here");
  if (auto refusal = refuseOrigin(req, peer)) return refusal;
  if (slots_.find(tokenOf(req))) return std::nullopt;
  const std::string_view target = req.target();
  req.target(std::string(target.substr(0, target.find('?'))));
  int running = 0;
  if (slots_.take(running)) return std::nullopt;
  log_.line("refused a session for " + peer + ": " + std::to_string(running) +
            " running, the most allowed");
  Response res = plainResponse(req, bhttp::status::service_unavailable,
                               "the server is busy: every session is in use");
  res.set(bhttp::field::retry_after, "30");
  return res;
}

std::optional<Response> SessionDoor::refuseOrigin(const Request& req, const std::string& peer) {
  const std::string_view origin = req[bhttp::field::origin];
  if (originAllowed(origin, req[bhttp::field::host], options_.allowedOrigins)) return std::nullopt;
  std::string shown(origin.substr(0, 100));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  log_.line("refused a session for " + peer + ": its page is from " + shown +
            ", not from this server");
  return plainResponse(req, bhttp::status::forbidden,
                       "a page of another site may not open a session here");
}

std::optional<Response> SessionDoor::answerAtTheEdge(const Request& req) const {
  const std::optional<std::string_view> path = localPath(req);
  if (!path) return plainResponse(req, bhttp::status::not_found, "not found");
  if (path->empty()) {
    // "/ventrask" is the page's folder: the page's relative addresses need the slash.
    const std::string_view target = req.target();
    const auto q = target.find('?');
    Response res = plainResponse(req, bhttp::status::moved_permanently, "see " + options_.basePath + "/");
    res.set(bhttp::field::location, options_.basePath + "/" +
                                        std::string(q == std::string_view::npos ? "" : target.substr(q)));
    return res;
  }
  if (*path == "/healthz") {
    // For load balancers and service managers: the server answers, nothing more.
    Response res = plainResponse(req, bhttp::status::ok, "ok");
    res.set(bhttp::field::cache_control, "no-store");
    return res;
  }
  return std::nullopt;
}

}  // namespace ventrask
