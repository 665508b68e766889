// One session's network side: a Beast WebSocket on its connection's strand that reads the
// page's messages (at most 4 KiB kept of any), turns them into inputs on its SessionChannel,
// and writes what the channel holds, one message at a time, from the very buffer the message
// was written in (moved out of the channel, and back into its pool once written). When the
// channel is drained after the program's end, it closes with the code the page tells apart
// (4000 idle, 4001 the server stopped, 4002 the program failed). A socket that closes or
// fails detaches from the channel (the session may be resumed); one whose session another
// socket took over sends the moved message and closes with 4003; a page that closes with
// 4100 leaves its session for good (a new session), which then ends at once. It knows
// nothing of the program thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/server/connection_limits.h"
#include "platform/server/http_message.h"
#include "platform/server/session_channel.h"

namespace ventrask {

// The socket on its strand's own type, not the type-erased executor: with that, every step
// of a write allocates a copy of the executor (some fifteen allocations per message).
using SessionStrand = net::strand<net::io_context::executor_type>;
using SessionStream = beast::basic_stream<tcp, SessionStrand>;

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  // live counts the sessions not yet destroyed (their last messages may be going out).
  // ticket: the connection's place in the connection limits, held for its life.
  WebSocketSession(SessionStream stream, std::shared_ptr<SessionChannel> channel,
                   std::chrono::seconds pingInterval, std::atomic<int>& live,
                   ConnectionTicket ticket);
  ~WebSocketSession();

  // Attaches to the channel and answers the upgrade; onOpen runs once the handshake is over,
  // well or not (a new session's channel is closed when it failed), told whether this socket
  // took the session over from another. onDetached runs when this socket's going leaves the
  // session detached.
  void start(Request req, std::function<void(bool tookOver)> onOpen,
             std::function<void()> onDetached);

 private:
  void read();
  void onRead(beast::error_code ec);
  void handleMessage();
  void writeNext();
  void watchWrite();
  // The socket is gone (why, when the session cannot wait for another).
  void gone(SessionEnd why);
  // Another socket took the session: say so and close.
  void superseded();

  websocket::stream<SessionStream> ws_;
  std::shared_ptr<SessionChannel> channel_;
  const std::chrono::seconds pingInterval_;
  net::basic_waitable_timer<std::chrono::steady_clock,
                            net::wait_traits<std::chrono::steady_clock>, SessionStrand>
      stall_;
  std::atomic<int>& live_;
  ConnectionTicket ticket_;
  bool accepted_ = false;
  beast::flat_buffer buffer_{8192};
  std::string message_;
  bool overLong_ = false;
  bool open_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool deadline_ = false;
  Outgoing current_;
  long generation_ = 0;
  std::function<void()> onDetached_;
};

}  // namespace ventrask
