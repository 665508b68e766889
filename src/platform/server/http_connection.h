// A plain HTTP connection: requests in turn (keep-alive), each read with a size limit and a
// time limit, until an upgrade or a close. What a request means is not decided here: the
// connection hands it to its HttpRequests (the server), which answers it or, for a WebSocket
// upgrade it lets in, takes the connection over.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/server/http_message.h"

namespace ventrask {

class HttpRequests {
 public:
  virtual ~HttpRequests() = default;
  // The refusal of an upgrade, or none when it may become a session (a slot is then held).
  // It may rewrite the request for startSession (a token that resumes nothing is dropped).
  virtual std::optional<Response> refuseUpgrade(Request& req, const std::string& peer) = 0;
  // Takes the connection over for a session that refuseUpgrade let in.
  virtual void startSession(beast::tcp_stream stream, Request req, std::string peer) = 0;
  // The answer to any other request.
  virtual Response answer(const Request& req) = 0;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket socket, HttpRequests& requests);

  // Reads the next request.
  void read();

 private:
  void onHeader(beast::error_code ec);
  void onRead(beast::error_code ec);
  void write(Response res, bool head);
  void close();
  void drain();

  beast::tcp_stream stream_;
  HttpRequests& requests_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string peer_;
  bool lingering_ = false;
  std::array<char, 4096> discard_;
};

}  // namespace ventrask
