// The per-address session cap with sessions that outlive their sockets: a detached session
// still counts, an address at its cap has its oldest detached session ended to make room,
// attached ones are never ended for it, and unknown tokens are bounded per address.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "platform/server/connection_limits.h"
#include "platform/server/session_channel.h"

namespace ventrask {
namespace {

struct Limits {
  Limits() : log(out), limits(caps(), log) {}
  static ConnectionLimits::Caps caps() {
    ConnectionLimits::Caps c;
    c.perAddressSessions = 2;
    c.trustedProxies = {"127.0.0.1"};
    return c;
  }
  // A session from client, through a connection of the trusted proxy: its count and channel,
  // or none when the door would refuse it.
  struct Session {
    std::shared_ptr<SessionChannel> channel;
    std::unique_ptr<SessionCount> count;
    long generation = 0;
  };
  std::optional<Session> open(const std::string& client) {
    ConnectionTicket ticket = limits.admit(net::ip::make_address("127.0.0.1"));
    if (!ticket || !ticket->takeSession(client)) return std::nullopt;
    SessionChannel::Limits l;
    l.resumeTimeout = std::chrono::seconds(60);
    Session s;
    s.channel = std::make_shared<SessionChannel>(l, "t");
    s.count = ticket->handOverSession(s.channel);
    bool superseded = false;
    s.generation = s.channel->attach([] {}, superseded);
    return s;
  }
  std::ostringstream out;
  ServerLog log;
  ConnectionLimits limits;
};

TEST(ConnectionLimits, DetachedSessionsCountAndTheOldestMakesRoom) {
  Limits l;
  auto first = l.open("203.0.113.7");
  auto second = l.open("203.0.113.7");
  ASSERT_TRUE(first && second);
  // Both attached: a third is refused; another address is not held by them.
  EXPECT_FALSE(l.open("203.0.113.7"));
  EXPECT_TRUE(l.open("198.51.100.1"));
  // Their sockets go (a reload): they still count, and a new session ends the oldest.
  ASSERT_TRUE(first->channel->detach(first->generation, SessionEnd::PeerClosed));
  ASSERT_TRUE(second->channel->detach(second->generation, SessionEnd::PeerClosed));
  auto third = l.open("203.0.113.7");
  ASSERT_TRUE(third);
  EXPECT_EQ(first->channel->end(), SessionEnd::MadeRoom);
  EXPECT_FALSE(second->channel->over());
  auto fourth = l.open("203.0.113.7");
  ASSERT_TRUE(fourth);
  EXPECT_EQ(second->channel->end(), SessionEnd::MadeRoom);
  // Two attached again: refused, and nobody's session ended for it.
  EXPECT_FALSE(l.open("203.0.113.7"));
  EXPECT_FALSE(third->channel->over());
  EXPECT_FALSE(fourth->channel->over());
  // A session that ends gives its place back; an ended one made room already.
  first.reset();
  EXPECT_FALSE(l.open("203.0.113.7"));
  third.reset();
  EXPECT_TRUE(l.open("203.0.113.7"));
}

TEST(ConnectionLimits, TheLoopbackHasNoCap) {
  Limits l;
  std::vector<Limits::Session> held;
  for (int i = 0; i < 5; ++i) {
    auto s = l.open("127.0.0.1");
    ASSERT_TRUE(s) << i;
    EXPECT_EQ(s->count, nullptr);
    held.push_back(std::move(*s));
  }
}

TEST(ConnectionLimits, UnknownTokensAreBoundedPerAddress) {
  Limits l;
  for (int i = 0; i < int(ConnectionLimits::kUnknownTokens); ++i) {
    EXPECT_TRUE(l.limits.mayPresentToken("203.0.113.7")) << i;
    l.limits.unknownToken("203.0.113.7");
  }
  EXPECT_FALSE(l.limits.mayPresentToken("203.0.113.7"));
  EXPECT_TRUE(l.limits.mayPresentToken("198.51.100.1"));
  for (int i = 0; i < 20; ++i) l.limits.unknownToken("127.0.0.1");
  EXPECT_TRUE(l.limits.mayPresentToken("127.0.0.1"));
}

}  // namespace
}  // namespace ventrask
