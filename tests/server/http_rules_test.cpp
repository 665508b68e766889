// The HTTP rules a request meets before anything answers it, over real sockets: framing
// that could hide a second request in a body is refused and the connection closed; HTTP/1.1
// has exactly one Host; the absolute form of a target is taken; a Host the server does not
// answer for is 421 (which also shuts out a page whose name was pointed here by DNS); a
// method a path does not take is 405 with Allow.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>

#include <sstream>

#include "platform/server/host_names.h"
#include "platform/server/server.h"
#include "platform/server/server_command_line.h"
#include "scenario/harness.h"

namespace ventrask {
namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

// Sends raw bytes and reads until the server closes or 5 s pass: everything it sent.
std::string exchange(std::uint16_t port, const std::string& raw) {
  // The bytes go out exactly as written, so a test can send heads that an HTTP library's own
  // request type might not produce.
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  stream.expires_after(std::chrono::seconds(5));
  boost::asio::write(stream, boost::asio::buffer(raw));
  std::string got;
  char buf[4096];
  beast::error_code ec;
  // The server's close arrives as an error in ec instead of an exception, and any error ends the
  // loop. The bytes of a read are appended before ec is looked at, so none that came with the
  // error are lost.
  for (;;) {
    std::size_t n = stream.read_some(boost::asio::buffer(buf), ec);
    got.append(buf, n);
    if (ec) break;
  }
  return got;
}

int statusOf(const std::string& answer) {
  // In "HTTP/1.1 200 OK" the version takes indexes 0 to 7 and the space index 8, so the code is
  // the three characters from index 9. An empty, short or foreign answer gives 0, which matches no
  // expected status.
  return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// Status lines in text (at its start or after a line break).
int answers(const std::string& text) {
  // The space at p + 8 tells a status line such as "HTTP/1.1 400" from other text with the same
  // start, and the check of the character before p leaves out a mention in the middle of a line. A
  // count above 1 means the server answered more than one request on the connection.
  int n = 0;
  for (auto p = text.find("HTTP/1."); p != std::string::npos; p = text.find("HTTP/1.", p + 1))
    if ((p == 0 || text[p - 1] == '\n') && text.size() > p + 12 && text[p + 8] == ' ') ++n;
  return n;
}

class EchoService : public http::Service {
 public:
  // The reply repeats the method and the body as the server decoded it, so a test can see what was
  // taken as body.
  std::optional<http::Response> handle(const http::Request& r) const override {
    if (r.path != "/echo") return std::nullopt;
    http::Response res;
    res.body = http::bodyOf(r.method + " " + r.body);
    return res;
  }
};

// The members are destroyed in reverse order, so the server goes first, while the service it
// points to and the log it was given still exist. Keep server declared last.
struct RulesServer {
  explicit RulesServer(ServerOptions o = {}) {
    // These two settings replace whatever the caller passed; the other options stay as given.
    o.dir = test::sampleDir();
    o.port = 0;
    server = std::make_unique<Server>(o, std::vector<const http::Service*>{&echo}, log);
    std::string error;
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed start is
    // recorded and the test carries on.
    EXPECT_TRUE(server->start(error)) << error;
  }
  EchoService echo;
  std::ostringstream log;
  std::unique_ptr<Server> server;
};

TEST(HttpRules, FramingThatCouldHideASecondRequestIsRefusedAndTheConnectionClosed) {
  RulesServer s;
  // A complete, valid request that is sent where the body of the refused one would be. If the
  // server dropped the head but went on reading the connection, this would earn a second status
  // line and answers() would give 2.
  const std::string smuggled = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // 400 is for framing that contradicts itself or leaves the end of the body open: codings that do
  // not end in chunked, chunked beside a Content-Length, or chunked in HTTP/1.0. "gzip, chunked"
  // does mark the end of the body, but its gzip is not taken, so it gets 501.
  const struct {
    const char* head;
    int status;
  } cases[] = {
      {"POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n", 400},
      {"POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked, gzip\r\n", 400},
      {"POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
       "Transfer-Encoding: gzip\r\n", 400},
      {"POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip, chunked\r\n", 501},
      {"POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: zstd\r\n", 501},
      {"POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
       "Content-Length: 5\r\n", 400},
      {"POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n", 400},
  };
  for (const auto& c : cases) {
    // Each head ends with its last header's line break, so the extra one makes the blank line that
    // closes the head.
    const std::string got = exchange(s.server->port(), std::string(c.head) + "\r\n" + smuggled);
    EXPECT_EQ(statusOf(got), c.status) << c.head << got;
    EXPECT_EQ(answers(got), 1) << c.head << got;  // the body was not read as a request
  }
  // A lone chunked is the one coding taken.
  const std::string chunked = exchange(s.server->port(),
      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
      "Connection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
  // The body is one chunk of 3 bytes and then the closing chunk of size 0. The service must see
  // just "abc", without the chunk sizes.
  EXPECT_EQ(statusOf(chunked), 200) << chunked;
  EXPECT_NE(chunked.find("POST abc"), std::string::npos) << chunked;
}

TEST(HttpRules, HostsTargetsAndMethods) {
  ServerOptions o;
  // Only this name is configured. The cases below show that localhost, in any letter case, and
  // literal IP addresses are answered without being listed.
  o.allowedHosts = {"ventrask.example.org"};
  RulesServer s(o);
  const std::string port = std::to_string(s.server->port());
  // An empty allow means that the Allow header is not checked for that case.
  const struct {
    std::string request;
    int status;
    const char* allow;
  } cases[] = {
      {"GET /healthz HTTP/1.1\r\n", 400, ""},  // no Host
      {"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n", 400, ""},
      {"GET /healthz HTTP/1.0\r\n", 200, ""},  // HTTP/1.0 needs none
      {"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 200, ""},
      {"GET /healthz HTTP/1.1\r\nHost: [::1]:" + port + "\r\n", 200, ""},
      {"GET /healthz HTTP/1.1\r\nHost: LOCALHOST\r\n", 200, ""},
      {"GET /healthz HTTP/1.1\r\nHost: 10.1.2.3\r\n", 200, ""},
      {"GET /healthz HTTP/1.1\r\nHost: ventrask.example.org\r\n", 200, ""},
      {"GET /healthz HTTP/1.1\r\nHost: evil.example:" + port + "\r\n", 421, ""},
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n", 421, ""},
      {"GET /healthz HTTP/1.1\r\nHost: a b\r\n", 421, ""},
      // The absolute form: its authority is the Host.
      {"GET http://127.0.0.1:" + port + "/healthz HTTP/1.1\r\nHost: other\r\n", 200, ""},
      {"GET HTTP://localhost/healthz?x=1 HTTP/1.1\r\nHost: localhost\r\n", 200, ""},
      {"GET http://evil.example/healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n", 421, ""},
      {"GET http://user@127.0.0.1/healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n", 400, ""},
      // Methods a path does not take.
      {"TRACE /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n", 405, "GET, HEAD"},
      {"DELETE /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n", 405, "GET, HEAD"},
      {"POST /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n", 405, "GET, HEAD"},
      // A page of another site whose name was pointed at this server (DNS rebinding).
      {"GET /session HTTP/1.1\r\nHost: evil.example:" + port + "\r\nOrigin: http://evil.example:" +
           port + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", 421, ""},
  };
  for (const auto& c : cases) {
    // The requests in the table stop after a header line, so this adds the last header and the
    // blank line. Asking for a close matters because exchange() reads until the connection ends.
    const std::string got = exchange(s.server->port(), c.request + "Connection: close\r\n\r\n");
    EXPECT_EQ(statusOf(got), c.status) << c.request << got;
    if (*c.allow) {
      EXPECT_NE(got.find(std::string("Allow: ") + c.allow), std::string::npos) << got;
    }
  }
  // The upgrade request with the foreign Host must be turned away before a session starts, not
  // merely answered with 421.
  EXPECT_EQ(s.server->runningSessions(), 0);
  s.server->stop();
}

TEST(HttpRules, HostHeadersAndTheNamesAnswered) {
  // The host comes back in lower case, without its port and without the brackets of an IPv6
  // address, so it can be compared directly.
  EXPECT_EQ(hostOfHeader("Example.ORG:8080"), "example.org");
  EXPECT_EQ(hostOfHeader("[::1]:80"), "::1");
  EXPECT_EQ(hostOfHeader("127.0.0.1"), "127.0.0.1");
  // Each value breaks the form in its own way: no host, a space or slash in the name, a port that
  // is not all digits or has seven of them, a bracket left open, or brackets around something that
  // is no address.
  for (const char* bad : {"", ":80", "a b", "x:80x", "[::1", "[nothost]", "x:1234567", "a/b"})
    EXPECT_EQ(hostOfHeader(bad), std::nullopt) << bad;
  // The configured names are normalised too: the capital V here still matches a lower-case header,
  // and the port in the header plays no part.
  AllowedHosts hosts({"Ventrask.example.org", "[::1]"});
  EXPECT_TRUE(hosts.allows("ventrask.example.org:443"));
  EXPECT_TRUE(hosts.allows("localhost:8080"));
  EXPECT_TRUE(hosts.allows("192.0.2.7"));
  // The whole name must match; starting with an allowed name is not enough.
  EXPECT_FALSE(hosts.allows("ventrask.example.org.evil.example"));
  EXPECT_FALSE(hosts.allows("evil.example"));
}

TEST(HttpRules, TheCommandLineNamesTheHosts) {
  CommandLine c = parseCommandLine({"--allowed-host", "A.example", "--allowed-host", "b.example",
                                    "--public-url", "HTTPS://Ventrask.example.org:443/ventrask/"});
  ASSERT_EQ(c.action, CommandLine::Action::Serve) << c.problem;
  EXPECT_EQ(c.options.allowedHosts, (std::vector<std::string>{"a.example", "b.example"}));
  // The scheme and host are put in lower case, the default port 443 of https is dropped and the
  // slash at the end is trimmed.
  EXPECT_EQ(c.options.publicUrl, "https://ventrask.example.org/ventrask");
  EXPECT_EQ(parseCommandLine({"--public-url", "http://x.example"}).options.publicUrl, "http://x.example");
  // An allowed host is a bare name without a port. A public URL must be http or https, carry no
  // query or user name, and be given only once.
  for (std::vector<std::string> bad : {
           // The first element spells out its type because the loop's list takes its element type
           // from it; the plain braces after it could not supply one.
           std::vector<std::string>{"--allowed-host", "a.example:80"},
           {"--allowed-host", "a b"},
           {"--allowed-host"},
           {"--public-url", "ftp://x.example"},
           {"--public-url", "https://x.example/?q=1"},
           {"--public-url", "https://user@x.example/"},
           {"--public-url", "https://a.example", "--public-url", "https://b.example"},
       })
    EXPECT_EQ(parseCommandLine(bad).action, CommandLine::Action::Bad) << bad[0] << " " << bad.back();
}

TEST(HttpRules, ThePublicUrlsHostIsAnsweredAndItsPagesMayOpenSessions) {
  ServerOptions o;
  // allowedHosts stays empty, so the public URL alone has to make both the Host and the Origin
  // acceptable. The Origin is https although the test connects over plain TCP, as happens when a
  // proxy in front handles TLS.
  o.publicUrl = "https://ventrask.example.org";
  RulesServer s(o);
  const std::string upgrade =
      "GET /session HTTP/1.1\r\nHost: ventrask.example.org\r\nOrigin: https://ventrask.example.org\r\n"
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), s.server->port()));
  stream.expires_after(std::chrono::seconds(10));
  boost::asio::write(stream, boost::asio::buffer(upgrade));
  char buf[512];
  // One read is enough for the status line. exchange() would not do here, since it reads until the
  // server closes and an accepted session keeps its socket open.
  const std::size_t n = stream.read_some(boost::asio::buffer(buf));
  EXPECT_EQ(statusOf(std::string(buf, n)), 101) << std::string(buf, n);
  stream.close();
  s.server->stop();
}

}  // namespace
}  // namespace ventrask
