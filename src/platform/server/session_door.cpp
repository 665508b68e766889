/*
 * Decides about a request before a session runs for it: each refuse function returns the answer to
 * send, or nothing when the request may go on. refuseUpgrade goes from path and origin through the
 * token to what a new session uses up: a place in its address's count, a slot and memory. It does
 * not check the host, so refuseHost has to be called separately. The names and origins the server
 * accepts are worked out once, in the constructor.
 */
#include "platform/server/session_door.h"

#include "platform/server/base_path.h"
#include "platform/server/upgrade_origin.h"

namespace ventrask {

namespace {

std::vector<std::string> answeredNames(const ServerOptions& options) {
  std::vector<std::string> names = options.allowedHosts;
  names.push_back(options.address);
  if (!options.publicUrl.empty()) {
    const std::string_view url = options.publicUrl;
    const std::string_view authority = url.substr(url.find("://") + 3);
    if (auto host = hostOfHeader(authority.substr(0, authority.find('/')))) names.push_back(*host);
  }
  return names;
}

}  // namespace

SessionDoor::SessionDoor(const ServerOptions& options, SessionSlots& slots,
                         ConnectionLimits& limits, MemoryBudget& memory, ServerLog& log)
    : options_(options),
      hosts_(answeredNames(options)),
      origins_(options.allowedOrigins),
      slots_(slots),
      limits_(limits),
      memory_(memory),
      log_(log) {
  if (!options.publicUrl.empty()) {
    const std::string_view url = options.publicUrl;
    const auto pathStart = url.find('/', url.find("://") + 3);
    if (auto origin = normalOrigin(url.substr(0, pathStart))) origins_.push_back(*origin);
  }
}

std::optional<Response> SessionDoor::refuseHost(const Request& req) const {
  // HTTP/1.0 may come without a Host (request_rules.h has HTTP/1.1 send one).
  if (req.count(bhttp::field::host) == 0 || hosts_.allows(req[bhttp::field::host]))
    return std::nullopt;
  return plainResponse(req, bhttp::status::misdirected_request,
                       "this server does not answer for that host");
}

std::optional<std::string_view> SessionDoor::localPath(const Request& req) const {
  return pathBelow(pathOf(req.target()), options_.basePath);
}

// For /session?a=1&token=xyz the loop drops a=1& and returns xyz. The first token counts, nothing
// is percent-decoded, and a missing and an empty token look alike. The view points into the
// request's target, so it must not be used after that changes.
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

std::string SessionDoor::clientOf(const Request& req, const std::string& peer,
                                  const ConnectionHold* hold) const {
  return hold ? limits_.clientOf(hold->address(), req["X-Forwarded-For"]) : peer;
}

std::optional<Response> SessionDoor::refuseToken(const Request& req,
                                                 const std::string& client) const {
  // Asked before the token is looked up, so an address over its limit is refused even with a valid
  // token. Counting the unknown ones is left to refuseUpgrade.
  if (tokenOf(req).empty() || limits_.mayPresentToken(client)) return std::nullopt;
  limits_.logRefusal("refused a session for " + client +
                     ": too many unknown session tokens from its address");
  Response res = plainResponse(req, bhttp::status::too_many_requests,
                               "too many unknown session tokens from your address");
  res.set(bhttp::field::retry_after, "10");
  return res;
}

std::optional<Response> SessionDoor::refuseUpgrade(Request& req, const std::string& peer,
                                                   ConnectionHold* hold) {
  // A path outside the base path gives no value, which equals no string, so it is refused here as
  // well.
  if (localPath(req) != std::string_view("/session"))
    return plainResponse(req, bhttp::status::not_found, "no WebSocket here");
  if (auto refusal = refuseOrigin(req, peer)) return refusal;
  const std::string client = clientOf(req, peer, hold);
  auto busy = [&](std::string_view text, const char* retry) {
    Response res = plainResponse(req, bhttp::status::service_unavailable, std::string(text));
    res.set(bhttp::field::retry_after, retry);
    return res;
  };
  if (const std::string_view token = tokenOf(req); !token.empty()) {
    if (auto refusal = refuseToken(req, client)) return refusal;
    // A session that goes on holds its slot, its memory and its place in its address's count.
    if (slots_.find(token)) return std::nullopt;
    // An unknown token is counted, but the page still gets a new session if there is room.
    limits_.unknownToken(client);
  }
  const std::string_view target = req.target();
  // From here on this is a new session: cutting the query removes the token, so a later tokenOf
  // finds none. The string is a copy because target points into the value being replaced.
  req.target(std::string(target.substr(0, target.find('?'))));
  if (hold && !hold->takeSession(client)) {
    limits_.logRefusal("refused a session for " + client + ": it has " +
                       std::to_string(options_.maxSessionsPerAddress) +
                       " sessions, the most one address may");
    return busy("too many sessions from your address", "30");
  }
  int running = 0;
  if (!slots_.take(running)) {
    log_.line("refused a session for " + peer + ": " + std::to_string(running) +
              " running, the most allowed");
    return busy("the server is busy: every session is in use", "30");
  }
  if (!memory_.take(newSessionCost())) {
    // The slot was taken a step earlier and no session will use it, so it must go back before the
    // refusal.
    slots_.giveBack();
    // The page hears the same text as for full slots; only the log names the memory. The shift by
    // 20 turns bytes into whole MiB: 268435456 becomes 256.
    limits_.logRefusal("refused a session for " + peer + ": the memory for sessions is in use (" +
                       std::to_string(memory_.used() >> 20) + " of " +
                       std::to_string(memory_.total() >> 20) + " MiB, --memory-limit)");
    return busy("the server is busy: every session is in use", "30");
  }
  return std::nullopt;
}

std::optional<Response> SessionDoor::refuseOrigin(const Request& req, const std::string& peer) {
  const std::string_view origin = req[bhttp::field::origin];
  if (originAllowed(origin, req[bhttp::field::host], origins_)) return std::nullopt;
  // The header is the sender's text: cutting it to 100 bytes and turning control and non-ASCII
  // bytes into ? keeps the log entry short and on one line. Without the cast, bytes from 0x80 up
  // could compare as negative.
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
    // With the base path /ventrask, a request for /ventrask?x=1 is sent to /ventrask/?x=1, so the
    // query survives the redirect.
    const auto q = target.find('?');
    Response res = plainResponse(req, bhttp::status::moved_permanently, "see " + options_.basePath + "/");
    res.set(bhttp::field::location, options_.basePath + "/" +
                                        std::string(q == std::string_view::npos ? "" : target.substr(q)));
    return res;
  }
  if (*path == "/healthz") {
    // For load balancers and service managers: the server answers, nothing more.
    if (req.method() != bhttp::verb::get && req.method() != bhttp::verb::head) {
      Response res = plainResponse(req, bhttp::status::method_not_allowed, "use GET or HEAD");
      res.set(bhttp::field::allow, "GET, HEAD");
      return res;
    }
    Response res = plainResponse(req, bhttp::status::ok, "ok");
    // Keeps a cache from answering ok for a server that has stopped.
    res.set(bhttp::field::cache_control, "no-store");
    return res;
  }
  return std::nullopt;
}

}  // namespace ventrask
