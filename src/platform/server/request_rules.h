// The framing rules a request's header must keep before its body is read, so that no body
// can be taken for a second request (RFC 9112): Transfer-Encoding only as a lone, final
// "chunked" (another known coding is 400, an unknown one 501, either closes the connection),
// never beside Content-Length or on HTTP/1.0; an HTTP/1.1 request has exactly one Host.
// And the absolute form of a target ("http://host/path") is turned into the usual form,
// its authority becoming the Host.
#pragma once

#include <optional>

#include "platform/server/http_message.h"

namespace ventrask {

// The refusal of a request whose header breaks the framing rules (to be sent with the
// connection closed), or none.
std::optional<Response> refuseFraming(const Request& header);

// "http://h:p/x?q" becomes "/x?q" with Host "h:p"; false when the target is in absolute
// form but malformed (a 400).
bool toOriginForm(Request& req);

}  // namespace ventrask
