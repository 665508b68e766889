// Which web pages may open a session. A browser sends the Origin of the page that opens a
// WebSocket; a page of another site must not drive a user's session, so the upgrade is taken
// only when that origin names the host the request was sent to (its Host header), or is one
// of the origins the server was told to allow. A request with no Origin comes from a client
// that is not a browser page (a script, a test) and is taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventrask {

// "scheme://host[:port]" in lower case, without a default port (80 for http, 443 for
// https); none when the text is not an http or https origin (a path, a user, a blank...).
std::optional<std::string> normalOrigin(std::string_view text);

// True when a page of origin may open a session on a server reached as host. origin and
// host are the headers as sent (an absent Origin is empty); allowed holds normal origins.
bool originAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& allowed);

}  // namespace ventrask
