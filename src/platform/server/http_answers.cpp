/*
 * Answers a request in two stages. The first gives the edge's refusals, the page's files and the
 * state of /session, and returns none for any other path; the second then offers the request to
 * the services in order until one answers. The second stage relies on the first having let the
 * same request through, since both dereference the local path without testing it.
 */
#include "platform/server/http_answers.h"

#include <exception>

#include "api/content_negotiation.h"
#include "platform/server/page.h"

namespace ventrask {

namespace {

// default-src 'none' blocks every kind of load not listed here; base-uri, form-action and
// frame-ancestors do not fall back to it, so they are spelled out.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

std::optional<Answer> HttpAnswers::ownAnswer(const Request& req, const std::string& peer,
                                             const ConnectionHold* hold) const {
  if (auto edge = door_.answerAtTheEdge(req)) return toAnswer(std::move(*edge));
  // Dereferenced untested: this must stay after the edge check, which has to have answered any
  // request without a local path.
  const std::string_view path = *door_.localPath(req);
  const bool getOrHead = req.method() == bhttp::verb::get || req.method() == bhttp::verb::head;
  if (const PageFile* file = pageFile(path)) {
    if (!getOrHead) {
      Response res = plainResponse(req, bhttp::status::method_not_allowed, "use GET");
      res.set(bhttp::field::allow, "GET, HEAD");
      return toAnswer(std::move(res));
    }
    const PageBodies& bodies = pageBodies(*file);
    // bodies.gzip is null when the file has no compressed form; the plain body then goes out
    // whatever the client accepts.
    const bool gzip = bodies.gzip && http::acceptsGzip(req[bhttp::field::accept_encoding]);
    Answer res{bhttp::status::ok, req.version()};
    res.set(bhttp::field::content_type, file->contentType);
    res.set(bhttp::field::cache_control, "no-cache");
    // Set on the plain answer too, so that a cache does not give one client's encoding to another
    // that cannot read it.
    res.set(bhttp::field::vary, "Accept-Encoding");
    res.set("Content-Security-Policy", kContentSecurityPolicy);
    if (gzip) res.set(bhttp::field::content_encoding, "gzip");
    // HEAD gets the body as well: the connection takes the length from it and drops it before
    // writing.
    res.body() = gzip ? bodies.gzip : bodies.plain;  // shared, not copied
    return res;
  }
  if (path == "/session") {
    // Without an upgrade, /session says whether a session could start now (the page asks
    // when its WebSocket was refused, to tell a busy server from an unreachable one).
    // A page that presents its token is told when its address may present none now, as its
    // upgrade was (429), rather than 426, which would read as a proxy dropping upgrades.
    if (auto refusal = door_.refuseToken(req, door_.clientOf(req, peer, hold)))
      return toAnswer(std::move(*refusal));
    if (!door_.roomForSession())
      return toAnswer(plainResponse(req, bhttp::status::service_unavailable,
                                    "the server is busy: every session is in use"));
    Response res = plainResponse(req, bhttp::status::upgrade_required, "open a WebSocket here");
    res.set(bhttp::field::upgrade, "websocket");
    return toAnswer(std::move(res));
  }
  return std::nullopt;
}

Answer HttpAnswers::fromServices(const Request& req) const {
  const std::string_view path = *door_.localPath(req);
  if (budget_.spent()) {
    Response busy = plainResponse(req, bhttp::status::service_unavailable,
                                  "the server is busy: too many answers wait to be read");
    busy.set(bhttp::field::retry_after, "5");
    return toAnswer(std::move(busy));
  }
  const std::string_view target = req.target();
  http::Request exchange;
  exchange.method = std::string(req.method_string());
  exchange.path = std::string(path);
  // For /a?x=1 the query is x=1, without the question mark; with no question mark it stays empty.
  if (auto q = target.find('?'); q != std::string_view::npos)
    exchange.query = std::string(target.substr(q + 1));
  exchange.body = req.body();
  exchange.contentType = std::string(req[bhttp::field::content_type]);
  exchange.accept = std::string(req[bhttp::field::accept]);
  exchange.acceptEncoding = std::string(req[bhttp::field::accept_encoding]);
  exchange.ifNoneMatch = std::string(req[bhttp::field::if_none_match]);
  exchange.origin = "http://" + std::string(req[bhttp::field::host]);
  exchange.basePath = options_.basePath;
  // Order matters: the first service to return an answer ends the search, and none means the path
  // is left to the next.
  for (const http::Service* service : services_) {
    std::optional<http::Response> answer;
    try {
      answer = service->handle(exchange);
    } catch (const std::exception& e) {
      // The exception's text goes to the log only; the client reads a fixed message, and no later
      // service is tried.
      log_.line(std::string("a data service failed: ") + e.what());
      return toAnswer(plainResponse(req, bhttp::status::internal_server_error, "internal error"));
    }
    if (!answer) continue;
    Answer res{static_cast<bhttp::status>(answer->status), req.version()};
    if (!answer->contentType.empty()) res.set(bhttp::field::content_type, answer->contentType);
    // set replaces a field of the same name, so a service's own header wins over the content type
    // above, and of repeated names the last stays.
    for (const auto& [name, value] : answer->headers) res.set(name, value);
    res.body() = std::move(answer->body);  // shared, not copied
    return res;
  }
  return toAnswer(plainResponse(req, bhttp::status::not_found, "not found"));
}

}  // namespace ventrask
