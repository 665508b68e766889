// The server mounted under a sub-path: the --base-path values taken and refused, which
// request paths lie below it, and a whole server answering only there (the page, the session
// door, the services with the path below the base, the health check).
#include "platform/server/base_path.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sstream>

#include "platform/server/server.h"
#include "platform/server/server_command_line.h"
#include "scenario/harness.h"

namespace ventrask {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// The normal form is either empty, for the root, or a path with a leading slash and no trailing
// one. So "/" and "///" both become "", and "ventrask" and "/ventrask/" both become "/ventrask".
TEST(BasePath, ValuesTakenInTheirNormalFormAndValuesRefused) {
  const std::pair<const char*, const char*> taken[] = {
      {"", ""},
      {"/", ""},
      {"///", ""},
      {"/ventrask", "/ventrask"},
      {"ventrask", "/ventrask"},
      {"/ventrask/", "/ventrask"},
      {"/a/b-c/d_e.f~", "/a/b-c/d_e.f~"},
  };
  for (const auto& [text, normal] : taken) {
    auto base = normalBasePath(text);
    ASSERT_TRUE(base) << text;
    EXPECT_EQ(*base, normal) << text;
  }
  // Slashes at the end are trimmed, but an empty segment in the middle is refused, as are dot
  // segments and characters that are not plain in a path: a space, a percent escape, a backslash,
  // a line break or a non-ASCII letter.
  const char* refused[] = {"/a//b", "/../etc", "/a/./b", "/a b",  "/a?b",
                           "/a#b",  "/a%2Fb",  "/é",     "/a\\b", "/a\nb"};
  for (const char* text : refused) EXPECT_FALSE(normalBasePath(text)) << text;
  // All 301 characters are permitted ones, so it is the length alone that gets this value refused.
  EXPECT_FALSE(normalBasePath("/" + std::string(300, 'a')));
}

TEST(BasePath, WhichPathsLieBelowIt) {
  struct Case {
    const char* path;
    const char* base;
    // Having no value and being empty differ here: nullopt means the path is outside the base,
    // while "" means it is exactly the base with no slash after it.
    std::optional<std::string_view> below;
  };
  // A match has to end at a segment border, so "/ventraskx/" is outside although its text starts
  // with the base. An empty base returns a path whole, but "*" does not start with a slash and
  // lies below nothing.
  const Case cases[] = {
      {"/ventrask/", "/ventrask", "/"},
      {"/ventrask/brapi/v2/germplasm", "/ventrask", "/brapi/v2/germplasm"},
      {"/ventrask", "/ventrask", ""},
      {"/ventraskx/", "/ventrask", std::nullopt},
      {"/other/ventrask/", "/ventrask", std::nullopt},
      {"/", "/ventrask", std::nullopt},
      {"/session", "", "/session"},
      {"*", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pathBelow(c.path, c.base), c.below) << c.path << " under " << c.base;
}

TEST(BasePath, TheCommandLineTakesItOnceAndInPlainForm) {
  EXPECT_EQ(parseCommandLine({}).options.basePath, "");
  EXPECT_EQ(parseCommandLine({"--base-path", "/ventrask/"}).options.basePath, "/ventrask");
  EXPECT_EQ(parseCommandLine({"--base-path", "/a/../b"}).action, CommandLine::Action::Bad);
  // Each value would be accepted alone; it is the repetition that makes the command line bad.
  EXPECT_EQ(parseCommandLine({"--base-path", "/a", "--base-path", "/b"}).action,
            CommandLine::Action::Bad);
  EXPECT_EQ(parseCommandLine({"--base-path"}).action, CommandLine::Action::Bad);
}

// A header missing from the response leaves its string empty here.
struct Reply {
  int status = 0;
  std::string body;
  std::string location;
  std::string contentType;
};

// Makes one blocking request on a fresh connection; 11 stands for HTTP/1.1. Redirects are not
// followed, so a 301 comes back as it is. A failed connect or read throws, which fails the calling
// test.
Reply get(std::uint16_t port, const std::string& target) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  bhttp::request<bhttp::string_body> req{bhttp::verb::get, target, 11};
  // The socket goes to the loopback, but the Host names example.org, so each server asked through
  // this helper must list that name in allowedHosts.
  req.set(bhttp::field::host, "example.org");
  bhttp::write(stream, req);
  beast::flat_buffer buffer;
  bhttp::response<bhttp::string_body> res;
  bhttp::read(stream, buffer, res);
  return {int(res.result_int()), res.body(), std::string(res[bhttp::field::location]),
          std::string(res[bhttp::field::content_type])};
}

class EchoService : public http::Service {
 public:
  std::optional<http::Response> handle(const http::Request& r) const override {
    // Returning nullopt means this service does not answer the path.
    if (!r.path.starts_with("/api/")) return std::nullopt;
    http::Response res;
    res.body = http::bodyOf(r.path + " ? " + r.query + " at " + r.origin + r.basePath);
    return res;
  }
};

TEST(BasePath, AServerUnderASubPathAnswersOnlyThere) {
  EchoService echo;
  ServerOptions o;
  o.dir = test::sampleDir();
  // Port 0 lets the system choose a free port, so the real number is read from port() after the
  // start.
  o.port = 0;
  o.basePath = "/ventrask";
  o.allowedHosts = {"example.org"};  // the name the proxy is reached by
  std::ostringstream log;
  Server server(o, {&echo}, log);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  const std::uint16_t port = server.port();

  Reply page = get(port, "/ventrask/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(get(port, "/ventrask/app.js").status, 200);
  // The page's relative addresses need the slash after the base.
  Reply bare = get(port, "/ventrask?x=1");
  // The query survives the redirect and ends up behind the added slash.
  EXPECT_EQ(bare.status, 301);
  EXPECT_EQ(bare.location, "/ventrask/?x=1");
  // The session door is below the base, and only there.
  EXPECT_EQ(get(port, "/ventrask/session").status, 426);
  // Below the base a plain GET reaches the door and gets 426 because it asks for no upgrade; at
  // the root there is no door to reach.
  EXPECT_EQ(get(port, "/session").status, 404);
  // The services see the path below the base, and the base to build their addresses.
  Reply api = get(port, "/ventrask/api/things?page=2");
  EXPECT_EQ(api.status, 200);
  EXPECT_EQ(api.body, "/api/things ? page=2 at http://example.org/ventrask");
  // "/ventraskapi/things" only shares the base's letters, and "/healthz" shows that the health
  // check moves below the base with everything else.
  for (const char* outside : {"/", "/app.js", "/api/things", "/ventraskapi/things", "/healthz"})
    EXPECT_EQ(get(port, outside).status, 404) << outside;
  Reply health = get(port, "/ventrask/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  server.stop();
}

TEST(BasePath, TheHealthCheckAtTheRoot) {
  // basePath keeps its empty default and no services are given, so the health check has to come
  // from the server itself.
  ServerOptions o;
  o.dir = test::sampleDir();
  o.port = 0;
  o.allowedHosts = {"example.org"};
  std::ostringstream log;
  Server server(o, {}, log);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  Reply health = get(server.port(), "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  EXPECT_EQ(health.contentType, "text/plain; charset=utf-8");
  server.stop();
}

}  // namespace
}  // namespace ventrask
