// Which pages may open a session: the origin check as a table, and its command line.
#include <gtest/gtest.h>

#include "platform/server/server_command_line.h"
#include "platform/server/upgrade_origin.h"

namespace ventrask {
namespace {

TEST(UpgradeOrigin, OnlyPagesOfTheServedHostOrAnAllowedOrigin) {
  const std::vector<std::string> allowed = {"https://portal.example.org"};
  struct Case {
    const char* origin;
    const char* host;
    bool taken;
  };
  const Case cases[] = {
      {"", "127.0.0.1:8080", true},  // not a browser page
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"HTTP://Ventrask.Example.ORG", "ventrask.example.org", true},
      {"https://ventrask.example.org", "ventrask.example.org", true},  // TLS at the proxy
      {"http://ventrask.example.org", "ventrask.example.org:80", true},
      {"https://ventrask.example.org:443", "ventrask.example.org", true},
      {"http://[::1]:8080", "[::1]:8080", true},
      {"https://portal.example.org", "ventrask.example.org", true},
      {"https://portal.example.org/", "ventrask.example.org", true},
      {"http://127.0.0.1:8081", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080.evil.example", "127.0.0.1:8080", false},
      {"http://portal.example.org", "ventrask.example.org", false},  // another scheme
      {"null", "127.0.0.1:8080", false},
      {"file://", "127.0.0.1:8080", false},
      {"http://user@127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080/page", "127.0.0.1:8080", false},
      {"http://[::1]:80:80", "[::1]", false},
      {"http://127.0.0.1:8o", "127.0.0.1:8o", false},
      {"http://", "", false},
      {"http://127.0.0.1:8080", "", false},
  };
  // EXPECT lets the remaining rows run after a failure, and the printed pair tells which row it
  // was.
  for (const Case& c : cases)
    EXPECT_EQ(originAllowed(c.origin, c.host, allowed), c.taken)
        << "Origin '" << c.origin << "', Host '" << c.host << "'";
}

// The origin option may be repeated, and its values add up in the order given.
TEST(UpgradeOrigin, TheCommandLineTakesOriginsAndThePingInterval) {
  CommandLine c = parseCommandLine({"--allowed-origin", "https://Portal.example.org/",
                                    "--allowed-origin", "http://lab.example:8000",
                                    "--ping-interval", "2", "--max-sessions", "3"});
  ASSERT_EQ(c.action, CommandLine::Action::Serve) << c.problem;
  EXPECT_EQ(c.options.allowedOrigins,
            (std::vector<std::string>{"https://portal.example.org", "http://lab.example:8000"}));
  EXPECT_EQ(c.options.pingInterval, std::chrono::seconds(2));
  EXPECT_EQ(c.options.maxSessions, 3);
  EXPECT_EQ(parseCommandLine({}).options.pingInterval, std::chrono::seconds(15));
  EXPECT_TRUE(parseCommandLine({}).options.allowedOrigins.empty());
  // An origin needs a scheme and may not carry a path; an interval of 0 is refused like one that
  // is no number.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--allowed-origin", "portal.example.org"},
           {"--allowed-origin", "https://portal.example.org/path"},
           {"--allowed-origin"},
           {"--ping-interval", "0"},
           {"--ping-interval", "x"}})
    EXPECT_EQ(parseCommandLine(args).action, CommandLine::Action::Bad) << args[0];
}

}  // namespace
}  // namespace ventrask
