// The session channel's bounds and endings, and the server's command line.
#include <gtest/gtest.h>

#include <thread>

#include "platform/server/server_command_line.h"
#include "platform/server/session_channel.h"

namespace ventrask {
namespace {

using namespace std::chrono_literals;

SessionChannel::Limits smallLimits() {
  SessionChannel::Limits l;
  l.maxInputs = 3;
  l.maxQueuedBytes = 100;
  l.idleTimeout = 300ms;
  return l;
}

TEST(SessionChannel, TheInputQueueIsBounded) {
  SessionChannel c(smallLimits());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.pushInput(wire::Key{"a"}));
  EXPECT_FALSE(c.pushInput(wire::Key{"b"}));
  EXPECT_TRUE(c.takeInput(0ms).has_value());
  EXPECT_TRUE(c.pushInput(wire::Key{"c"}));
}

// Viewports in a row come to the program as their last one, and a full queue of them never
// refuses the newest; a viewport of another version, or behind a key, keeps its place.
TEST(SessionChannel, ViewportsInARowAreCoalescedToTheLast) {
  SessionChannel c(smallLimits());
  EXPECT_TRUE(c.pushInput(wire::Key{"a"}));
  for (int w = 100; w <= 1000; w += 100) EXPECT_TRUE(c.pushInput(wire::Viewport{w, 500, 1.0, 0}));
  EXPECT_TRUE(c.pushInput(wire::Viewport{1200, 700, 2.0, 3}));  // the third and last place
  EXPECT_TRUE(c.pushInput(wire::Viewport{1300, 700, 2.0, 3}));  // the queue full, yet taken
  EXPECT_FALSE(c.pushInput(wire::Key{"b"}));

  auto key = c.takeInput(0ms);
  ASSERT_TRUE(key && std::holds_alternative<wire::Key>(*key));
  auto version2 = c.takeInput(0ms);
  ASSERT_TRUE(version2 && std::holds_alternative<wire::Viewport>(*version2));
  EXPECT_EQ(std::get<wire::Viewport>(*version2).width, 1000);
  auto version3 = c.takeInput(0ms);
  ASSERT_TRUE(version3 && std::holds_alternative<wire::Viewport>(*version3));
  EXPECT_EQ(std::get<wire::Viewport>(*version3).width, 1300);
  EXPECT_EQ(std::get<wire::Viewport>(*version3).wire, 3);
  EXPECT_FALSE(c.takeInput(0ms).has_value());
}

TEST(SessionChannel, QueuedBytesAreBoundedAndAPageThatReadsNothingEndsTheSessionIdle) {
  SessionChannel c(smallLimits());
  EXPECT_TRUE(c.send(std::string(500, 'x'), true));  // alone it goes, however large
  EXPECT_FALSE(c.roomToSend());
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.send(std::string(10, 'y'), false));  // waits the idle timeout, then ends
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
  EXPECT_EQ(c.end(), SessionEnd::IdleTimeout);
}

TEST(SessionChannel, ReadingMakesRoomForTheWaitingProgram) {
  SessionChannel c(smallLimits());
  ASSERT_TRUE(c.send(std::string(90, 'x'), true));
  std::thread reader([&] {
    std::this_thread::sleep_for(50ms);
    c.popOutgoing();
  });
  EXPECT_TRUE(c.send(std::string(90, 'y'), true));
  reader.join();
  auto m = c.popOutgoing();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->bytes, std::string(90, 'y'));
}

TEST(SessionChannel, NoInputForTheIdleTimeoutEndsTheSessionAndClosingWakesTheProgram) {
  SessionChannel idle(smallLimits());
  EXPECT_FALSE(idle.takeInput(std::chrono::hours(1)).has_value());
  EXPECT_EQ(idle.end(), SessionEnd::IdleTimeout);

  SessionChannel closed(smallLimits());
  std::thread closer([&] {
    std::this_thread::sleep_for(50ms);
    closed.close(SessionEnd::PeerClosed);
  });
  EXPECT_FALSE(closed.takeInput(std::chrono::hours(1)).has_value());
  closer.join();
  EXPECT_EQ(closed.end(), SessionEnd::PeerClosed);
  EXPECT_FALSE(closed.pushInput(wire::Key{"a"}));
}

// Sockets attach with generations: the current one alone takes messages, the session message
// comes first on each, a later attach asks the program to resend, and a detached session
// drops what the program sends and ends once its resume time has passed.
TEST(SessionChannel, SocketsAttachDetachAndTheResumeTimeEndsADetachedSession) {
  SessionChannel::Limits limits = smallLimits();
  limits.maxQueuedBytes = 1000;
  limits.resumeTimeout = 200ms;
  SessionChannel c(limits, "t0k");
  bool tookOver = true;
  const long first = c.attach([] {}, tookOver);
  EXPECT_FALSE(tookOver);
  EXPECT_TRUE(c.send("frame", true));
  EXPECT_EQ(c.popOutgoing(first)->bytes, wire::sessionMessage("t0k"));
  EXPECT_EQ(c.popOutgoing(first)->bytes, "frame");
  EXPECT_FALSE(c.takeInput(0ms).has_value());  // a first attach asks for nothing

  int woken = 0;
  const long second = c.attach([&] { ++woken; }, tookOver);
  EXPECT_TRUE(tookOver);
  EXPECT_FALSE(c.current(first));
  EXPECT_FALSE(c.popOutgoing(first).has_value());  // the superseded socket takes nothing
  EXPECT_EQ(c.popOutgoing(second)->bytes, wire::sessionMessage("t0k"));
  auto resend = c.takeInput(0ms);
  ASSERT_TRUE(resend.has_value());
  EXPECT_TRUE(std::holds_alternative<Resend>(*resend));
  EXPECT_FALSE(c.detach(first, SessionEnd::PeerClosed));  // not the current socket

  EXPECT_TRUE(c.detach(second, SessionEnd::PeerClosed));
  EXPECT_FALSE(c.attached());
  EXPECT_TRUE(c.send("dropped", true));  // nobody to show it to
  EXPECT_FALSE(c.roomToSend());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.takeInput(10s).has_value());  // woken by the resume deadline, not the 10 s
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_EQ(c.end(), SessionEnd::ResumeExpired);
  EXPECT_FALSE(c.send("late", true));
}

TEST(SessionChannel, WithoutAResumeTimeADetachEndsTheSession) {
  SessionChannel c(smallLimits(), "t");
  bool tookOver = false;
  const long g = c.attach([] {}, tookOver);
  EXPECT_FALSE(c.detach(g, SessionEnd::PeerSilent));
  EXPECT_TRUE(c.over());
  EXPECT_EQ(c.end(), SessionEnd::PeerSilent);
}

// A detached session still ends at its idle deadline when that comes first.
TEST(SessionChannel, TheIdleTimeoutCountsOnWhileDetached) {
  SessionChannel::Limits limits = smallLimits();
  limits.idleTimeout = 100ms;
  limits.resumeTimeout = 10s;
  SessionChannel c(limits, "t");
  bool tookOver = false;
  EXPECT_TRUE(c.detach(c.attach([] {}, tookOver), SessionEnd::PeerClosed));
  EXPECT_FALSE(c.takeInput(5s).has_value());
  EXPECT_EQ(c.end(), SessionEnd::IdleTimeout);
}

TEST(ServerCommandLine, OptionsAndTheirMistakes) {
  CommandLine c = parseCommandLine({"--dir", "d", "--listen", "0.0.0.0:9000", "--max-sessions",
                                    "16", "--idle-timeout", "60", "--resume-timeout", "0"});
  ASSERT_EQ(c.action, CommandLine::Action::Serve);
  EXPECT_EQ(c.options.dir, "d");
  EXPECT_EQ(c.options.address, "0.0.0.0");
  EXPECT_EQ(c.options.port, 9000);
  EXPECT_EQ(c.options.maxSessions, 16);
  EXPECT_EQ(c.options.idleTimeout, std::chrono::seconds(60));
  EXPECT_EQ(c.options.resumeTimeout, std::chrono::seconds(0));

  CommandLine d = parseCommandLine({});
  EXPECT_EQ(d.action, CommandLine::Action::Serve);
  EXPECT_FALSE(d.haveDir);
  EXPECT_EQ(d.options.address, "127.0.0.1");
  EXPECT_EQ(d.options.port, 8080);
  EXPECT_EQ(d.options.maxSessions, 64);
  EXPECT_EQ(d.options.idleTimeout, std::chrono::seconds(1800));
  EXPECT_EQ(d.options.resumeTimeout, std::chrono::seconds(120));
  EXPECT_EQ(d.options.instance, "");
  EXPECT_EQ(parseCommandLine({"--instance", "8081"}).options.instance, "8081");
  EXPECT_EQ(parseCommandLine({"--instance", "eu-west-0123456"}).options.instance, "eu-west-0123456");

  EXPECT_EQ(parseCommandLine({"--listen", "[::1]:80"}).options.address, "::1");
  EXPECT_EQ(parseCommandLine({"--help"}).action, CommandLine::Action::Help);
  EXPECT_EQ(parseCommandLine({"--version"}).action, CommandLine::Action::Version);
  const std::vector<std::vector<std::string>> bad = {
      {"--port", "1"},          {"--dir"},
      {"--dir", "a", "--dir", "b"}, {"--listen", "8080"},
      {"--listen", "host:70000"}, {"--listen", ":80"},
      {"--max-sessions", "0"},  {"--max-sessions", "x"},
      {"--idle-timeout", "-5"}, {"stray"},
      {"--resume-timeout", "-1"}, {"--resume-timeout", "86401"},
      {"--instance", ""},         {"--instance", "East"},
      {"--instance", "a.b"},      {"--instance", "a_b"},
      {"--instance", "abcdefghijklmnopq"}, {"--instance", "a", "--instance", "b"},
      {"--instance"},
  };
  for (const auto& args : bad) {
    CommandLine b = parseCommandLine(args);
    EXPECT_EQ(b.action, CommandLine::Action::Bad) << args.front();
    EXPECT_FALSE(b.problem.empty());
  }
}

}  // namespace
}  // namespace ventrask
