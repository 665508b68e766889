// The HTTP vocabulary the server's network files share: Beast's request and response types,
// the limits every connection keeps, and the plain-text answer the server gives for errors.
#pragma once

// <utility> first: this Boost.Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <string>
#include <string_view>

namespace ventrask {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;

// A request's headers must arrive within kHeaderTimeout (a client that trickles them in, a
// byte at a time, loses its connection), the whole request, or a WebSocket handshake, within
// kHttpTimeout.
inline constexpr auto kHeaderTimeout = std::chrono::seconds(10);
inline constexpr auto kHttpTimeout = std::chrono::seconds(30);

inline std::string_view pathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

inline Response plainResponse(const Request& req, bhttp::status status, std::string_view text) {
  Response res{status, req.version()};
  res.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  res.body() = std::string(text) + "\n";
  return res;
}

}  // namespace ventrask
