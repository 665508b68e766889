// A plain HTTP connection: requests in turn (keep-alive), each read with a size limit and a
// time limit, until an upgrade or a close. What a request means is not decided here: the
// connection hands it to its HttpRequests (the server), which answers it or, for a WebSocket
// upgrade it lets in, takes the connection over. Each answer is charged to the write budget
// until it is written (the data services' answers wait for it, see http_answers.h).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/server/connection_limits.h"
#include "platform/server/http_message.h"
#include "platform/server/shared_body.h"
#include "platform/server/write_budget.h"

namespace ventrask {

class HttpRequests {
 public:
  virtual ~HttpRequests() = default;
  // The refusal of an upgrade, or none when it may become a session (a slot is then held,
  // and the session counted on the connection's hold). It may rewrite the request for
  // startSession (a token that resumes nothing is dropped).
  virtual std::optional<Response> refuseUpgrade(Request& req, const std::string& peer,
                                                ConnectionHold* hold) = 0;
  // Takes the connection over for a session that refuseUpgrade let in.
  virtual void startSession(beast::tcp_stream stream, Request req, std::string peer,
                            ConnectionTicket ticket) = 0;
  // Answers any other request by calling done with the answer, at once or later from
  // another thread. peer and hold (which may be null) are the connection's, as for
  // refuseUpgrade, and are used only during the call.
  virtual void answer(Request req, const std::string& peer, const ConnectionHold* hold,
                      std::function<void(Answer)> done) = 0;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket socket, HttpRequests& requests, WriteBudget& budget,
                 ConnectionTicket ticket);
  ~HttpConnection();

  // Reads the next request.
  void read();

 private:
  void onHeader(beast::error_code ec);
  void onRead(beast::error_code ec);
  // charged: what was charged to the budget for it already; none: charged here.
  void write(Answer res, bool head, std::optional<std::size_t> charged = std::nullopt);
  static std::size_t chargeOf(const Answer& res);
  void close();
  void drain();

  beast::tcp_stream stream_;
  HttpRequests& requests_;
  WriteBudget& budget_;
  ConnectionTicket ticket_;
  std::size_t charged_ = 0;
  bool closerSet_ = false;
  bool waiting_ = false;  // for a request's header
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string peer_;
  bool lingering_ = false;
  std::array<char, 4096> discard_;
};

}  // namespace ventrask
