// The server in-process, driven over real sockets by the wire client: sessions give the
// frames a replay gives, the wire's replies, the session door and the data services.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <zlib.h>

#include "platform/replay/replay.h"
#include "platform/server/page.h"
#include "platform/server/server.h"
#include "platform/server/server_command_line.h"
#include "scenario/harness.h"
#include "wire_client.h"

namespace ventrask {
namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using test::WireClient;

// A server on a free port of 127.0.0.1 over the sample; its log is read after stop().
struct TestServer {
  explicit TestServer(ServerOptions o = {}, std::vector<const http::Service*> services = {}) {
    o.dir = test::sampleDir();
    o.port = 0;
    server = std::make_unique<Server>(o, std::move(services), log);
    std::string error;
    EXPECT_TRUE(server->start(error)) << error;
  }
  std::uint16_t port() const { return server->port(); }
  std::string stopAndReadLog() {
    server->stop();
    return log.str();
  }
  // Waits up to 10 s for the running sessions to fall to n.
  bool waitForRunning(int n) {
    for (int i = 0; i < 1000 && server->runningSessions() != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server->runningSessions() == n;
  }
  std::ostringstream log;
  std::unique_ptr<Server> server;
};

std::string keyMessage(const std::string& k) {
  return nlohmann::json{{"type", "key"}, {"key", k}}.dump();
}
std::string clickMessage(int column, int row) {
  return nlohmann::json{{"type", "click"}, {"x", cellCentreX(column)}, {"y", cellCentreY(row)},
                        {"button", 1}, {"double", false}}
      .dump();
}

// The shots a replay of script (whose shot lines name bare file names) writes into dir.
void replayShots(const std::string& script, const fs::path& dir) {
  std::string text;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    text += line.starts_with("shot ") ? "shot " + (dir / line.substr(5)).string() + "\n" : line + "\n";
  std::string error;
  auto parsed = parseScript(text, "walk", error);
  ASSERT_TRUE(parsed) << error;
  ReplayOptions options;
  options.dir = test::sampleDir();
  std::ostringstream err;
  ASSERT_EQ(runReplay(*parsed, options, err), 0) << err.str();
}

struct WalkResult {
  std::vector<std::string> problems;
  int shotsCompared = 0;
};

// Walks script through a session and compares its frame with each replay shot in dir.
WalkResult walkSession(std::uint16_t port, const std::string& script, const fs::path& dir) {
  WalkResult result;
  auto client = WireClient::open(port);
  if (!client) return {{"no session"}, 0};
  WireClient::Update first = client->readUntilReady();
  if (first.consumed != 0) result.problems.push_back("the first ready is not 0");
  long sent = 0;
  for (const test::WalkStep& step : test::walkOf(script)) {
    if (!step.message.empty()) {
      client->send(step.message);
      WireClient::Update u = client->readUntilConsumed(++sent);
      if (u.consumed != sent)
        result.problems.push_back("no ready for input " + std::to_string(sent));
      if (!u.errors.empty()) result.problems.push_back("error reply: " + u.errors.front());
      continue;
    }
    Image shot = test::readPngFile((dir / step.shot).string());
    long differing = test::differingPixels(shot, client->frame());
    if (shot.width() == 0 || differing != 0)
      result.problems.push_back(step.shot + ": " + std::to_string(differing) + " pixels differ");
    ++result.shotsCompared;
  }
  return result;
}

const char* const kMenuWalk =
    "key Space\n"
    "shot a1.png\n"
    "click 50 12\n"
    "shot a2.png\n"
    "click 156 21\n"
    "shot a3.png\n"
    "click 156 41\n"
    "shot a4.png\n"
    "click 50 16\n"
    "type st\n"
    "key Enter\n"
    "shot a5.png\n"
    "click 20 19\n"
    "shot a6.png\n";

const char* const kSearchWalk =
    "key Space\n"
    "click 50 20\n"
    "shot b1.png\n"
    "click 136 13\n"
    "type a\n"
    "key Enter\n"
    "shot b2.png\n"
    "click 136 44\n"
    "shot b3.png\n"
    "click 158 21\n"
    "shot b4.png\n";

TEST(ServerSessions, TwoSessionsAtOnceEachGetTheFramesOfTheirReplay) {
  test::TempDir dir;
  replayShots(kMenuWalk, dir.path());
  replayShots(kSearchWalk, dir.path());
  TestServer s;
  WalkResult menu, search;
  std::thread a([&] { menu = walkSession(s.port(), kMenuWalk, dir.path()); });
  std::thread b([&] { search = walkSession(s.port(), kSearchWalk, dir.path()); });
  a.join();
  b.join();
  for (const auto& p : menu.problems) ADD_FAILURE() << "menu walk: " << p;
  for (const auto& p : search.problems) ADD_FAILURE() << "search walk: " << p;
  EXPECT_EQ(menu.shotsCompared, 6);
  EXPECT_EQ(search.shotsCompared, 4);
}

TEST(ServerSessions, TheFirstFrameIsWholeAndLaterOnlyWhatChanged) {
  TestServer s;
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  WireClient::Update first = c->readUntilReady();
  EXPECT_EQ(first.consumed, 0);
  ASSERT_EQ(first.rects.size(), 1u);
  EXPECT_EQ(first.rects[0], (Rect{0, 0, kFrameWidth, kFrameHeight}));
  // A key at the start prompt: the menu replaces it, in rectangles smaller than the frame.
  c->send(keyMessage("Space"));
  WireClient::Update menu = c->readUntilConsumed(1);
  EXPECT_EQ(menu.consumed, 1);
  ASSERT_FALSE(menu.rects.empty());
  for (const Rect& r : menu.rects) EXPECT_LT(r.w * r.h, kFrameWidth * kFrameHeight);
  // A click in the 22-pixel band above the console is taken but changes nothing.
  c->send(R"({"type":"click","x":400,"y":10,"button":1,"double":false})");
  WireClient::Update band = c->readUntilConsumed(2);
  EXPECT_EQ(band.consumed, 2);
  EXPECT_TRUE(band.rects.empty());
}

// A page of version 2 tells its viewport: the frames come at that scale, pixel for pixel the
// replay's shots at the same scale; clicks stay in the 1600 x 814 frame's pixels. Without a
// viewport (version 1) the frame is 1600 x 814.
TEST(ServerSessions, AViewportMakesTheFramesComeAtItsScale) {
  test::TempDir dir;
  replayShots("key Space\nshot m2.png 2\nclick 50 12\nshot a2.png 2\nshot a075.png 0.75\n",
              dir.path());
  TestServer s;
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  c->readUntilReady();
  EXPECT_EQ(c->frame().width(), kFrameWidth);
  c->send(R"({"type":"viewport","width":1600,"height":814,"ratio":2})");
  c->send(keyMessage("Space"));
  WireClient::Update menu = c->readUntilConsumed(1);
  EXPECT_EQ(menu.scale, 2.0);
  EXPECT_EQ(c->frame().width(), 3200);
  EXPECT_EQ(test::differingPixels(test::readPngFile((dir.path() / "m2.png").string()), c->frame()), 0);
  c->send(clickMessage(50, 12));
  c->readUntilConsumed(2);
  EXPECT_EQ(test::differingPixels(test::readPngFile((dir.path() / "a2.png").string()), c->frame()), 0);
  // A smaller viewport: the frame at 0.75 is sent whole, and ready comes again though no input
  // was taken.
  c->send(R"({"type":"viewport","width":1200,"height":700,"ratio":1})");
  WireClient::Update smaller = c->readUntilReady();
  EXPECT_EQ(smaller.consumed, 2);
  EXPECT_EQ(smaller.scale, 0.75);
  EXPECT_EQ(test::differingPixels(test::readPngFile((dir.path() / "a075.png").string()), c->frame()), 0);
}

// A page that sends viewports faster than a few a second (a window being resized) gets the
// last one, and the frames in between are not composed: at most one scale change per quarter
// second reaches the page, however fast the machine.
TEST(ServerSessions, ViewportsInARushAreCoalescedAndTheLastWins) {
  TestServer s;
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  c->readUntilReady();
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    c->send(std::string(R"({"type":"viewport","width":1600,"height":814,"ratio":)") +
            (i % 2 ? "2" : "1.25") + "}");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  c->send(R"({"type":"viewport","width":1600,"height":814,"ratio":1.5})");
  WireClient::Update sum;
  for (int i = 0; i < 40 && !(sum.scale == 1.5 && c->frame().width() == 2400) && !sum.closed; ++i) {
    WireClient::Update u = c->readUntilReady();
    sum.closed = u.closed;
    sum.scaleMessages += u.scaleMessages;
    if (u.scale != 0) sum.scale = u.scale;
  }
  const auto quarters = (std::chrono::steady_clock::now() - started) / std::chrono::milliseconds(250);
  EXPECT_EQ(sum.scale, 1.5);
  EXPECT_EQ(c->frame().width(), 2400);
  EXPECT_LE(sum.scaleMessages, quarters + 1);
  EXPECT_LT(sum.scaleMessages, 21);
}

TEST(ServerSessions, InputsSentTogetherAreCountedAndAClickOnAPanelIsNoInput) {
  test::TempDir dir;
  replayShots("key Space\nclick 50 12\nshot about.png\n", dir.path());
  TestServer s;
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  c->readUntilReady();
  // Two inputs before any ready: the next ready counts both.
  c->send(keyMessage("Space"));
  c->send(clickMessage(50, 12));
  WireClient::Update u = c->readUntilConsumed(2);
  EXPECT_EQ(u.consumed, 2);
  EXPECT_EQ(test::differingPixels(test::readPngFile((dir.path() / "about.png").string()), c->frame()), 0);
  // The about page's panel covers the middle of the frame: a click there changes nothing.
  c->send(R"({"type":"click","x":800,"y":400,"button":2,"double":true})");
  WireClient::Update onPanel = c->readUntilConsumed(3);
  EXPECT_EQ(onPanel.consumed, 3);
  EXPECT_TRUE(onPanel.rects.empty());
}

TEST(ServerSessions, MessagesItCannotTakeGetAnErrorAndTheSessionGoesOn) {
  TestServer s;
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  c->readUntilReady();
  const std::string bad[] = {
      "{bad json",
      R"({"type":"scroll"})",
      R"({"type":"click","x":1600,"y":0})",
      R"({"type":"click","x":5,"y":-1})",
      R"({"type":"key","key":"NoSuchKey"})",
      std::string(4097, ' '),
      std::string(200000, '{'),
  };
  for (const std::string& m : bad) c->send(m);
  c->sendBinary("\x01\x02");
  // The session goes on: a key after them is taken as the first input.
  c->send(keyMessage("Space"));
  WireClient::Update u = c->readUntilConsumed(1);
  EXPECT_EQ(u.consumed, 1);
  EXPECT_FALSE(u.closed);
  ASSERT_EQ(u.errors.size(), std::size(bad) + 1);
  EXPECT_EQ(u.errors[5], "message longer than 4096 bytes");
  EXPECT_EQ(u.errors[6], "message longer than 4096 bytes");
  EXPECT_EQ(u.errors[7], "binary messages are not taken");
}

TEST(ServerSessions, TheProgramsEndSendsEndAndClosesTheSession) {
  TestServer s;
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  c->readUntilReady();
  c->send(keyMessage("/"));  // "/" at a wait for a key ends the program
  WireClient::Update u = c->readUntilReady();
  EXPECT_TRUE(u.ended);
  EXPECT_TRUE(u.closed);
  EXPECT_EQ(u.closeCode, 1000);
  EXPECT_TRUE(s.waitForRunning(0));
  EXPECT_NE(s.stopAndReadLog().find("session 1 ended: the program ended, 1 inputs"), std::string::npos);
}

TEST(ServerSessions, ClosingTheSocketEndsTheProgramWithoutAResumeTime) {
  ServerOptions o;
  o.resumeTimeout = std::chrono::seconds(0);
  TestServer s(o);
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  c->readUntilReady();
  c->send(keyMessage("Space"));
  c->readUntilConsumed(1);
  EXPECT_EQ(s.server->runningSessions(), 1);
  c->close();
  EXPECT_TRUE(s.waitForRunning(0));
  std::string log = s.stopAndReadLog();
  EXPECT_NE(log.find("session 1 started for 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("session 1 ended: the connection closed, 1 inputs"), std::string::npos) << log;
}

TEST(ServerSessions, AnIdleSessionIsEnded) {
  ServerOptions o;
  o.idleTimeout = std::chrono::seconds(1);
  TestServer s(o);
  auto c = WireClient::open(s.port());
  ASSERT_TRUE(c);
  auto started = std::chrono::steady_clock::now();
  c->readUntilReady();
  WireClient::Update u = c->readUntilReady();
  EXPECT_TRUE(u.closed);
  EXPECT_EQ(u.closeCode, 4000);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_TRUE(s.waitForRunning(0));
  EXPECT_NE(s.stopAndReadLog().find("ended: idle timeout"), std::string::npos);
}

// The session message comes first with a fresh token; ready says what the program waits for.
TEST(ServerSessions, ATokenComesFirstAndReadySaysWhatIsAwaited) {
  TestServer s;
  auto a = WireClient::open(s.port());
  auto b = WireClient::open(s.port());
  ASSERT_TRUE(a && b);
  WireClient::Update u = a->readUntilReady();
  EXPECT_EQ(u.token.size(), 32u);  // 128 bits in hex
  EXPECT_EQ(u.token.find_first_not_of("0123456789abcdef"), std::string::npos) << u.token;
  EXPECT_NE(u.token, b->readUntilReady().token);
  EXPECT_EQ(u.waiting, "key");  // the start prompt
  a->send(keyMessage("Space"));
  EXPECT_EQ(a->readUntilConsumed(1).waiting, "click");  // the main menu
  a->send(clickMessage(50, 16));  // the lookup's search screen
  EXPECT_EQ(a->readUntilConsumed(2).waiting, "key");
  EXPECT_EQ(s.stopAndReadLog().find(u.token), std::string::npos);  // tokens are never logged
}

// A closed socket leaves the session detached; its token brings the whole frame and ready
// back to a new socket, where the program goes on.
TEST(ServerSessions, ASessionResumesWithItsTokenWhereItWas) {
  TestServer s;
  auto a = WireClient::open(s.port());
  ASSERT_TRUE(a);
  const std::string token = a->readUntilReady().token;
  a->send(keyMessage("Space"));
  a->readUntilConsumed(1);
  const Image before = a->frame();
  a->close();
  a.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(s.server->runningSessions(), 1);  // detached, not ended
  auto b = WireClient::open(s.port(), nullptr, token);
  ASSERT_TRUE(b);
  WireClient::Update u = b->readUntilReady();
  EXPECT_EQ(u.token, token);
  EXPECT_EQ(u.consumed, 1);
  EXPECT_EQ(u.waiting, "click");
  EXPECT_EQ(test::differingPixels(b->frame(), before), 0);
  b->send(clickMessage(50, 16));
  EXPECT_EQ(b->readUntilConsumed(2).consumed, 2);
  b.reset();
  std::string log = s.stopAndReadLog();
  EXPECT_NE(log.find("session 1 detached: kept 120 s"), std::string::npos) << log;
  EXPECT_NE(log.find("session 1 resumed by 127.0.0.1:"), std::string::npos) << log;
}

// A page that leaves its session for good (a new session) closes with 4100: it ends at once.
TEST(ServerSessions, APageThatLeavesItsSessionEndsIt) {
  TestServer s;
  auto a = WireClient::open(s.port());
  ASSERT_TRUE(a);
  const std::string token = a->readUntilReady().token;
  a->close(4100);
  EXPECT_TRUE(s.waitForRunning(0));
  auto b = WireClient::open(s.port(), nullptr, token);
  ASSERT_TRUE(b);
  EXPECT_NE(b->readUntilReady().token, token);
  b.reset();
  std::string log = s.stopAndReadLog();
  EXPECT_NE(log.find("session 1 ended: the connection closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("session 1 detached"), std::string::npos) << log;
}

// A second socket with the same token takes the session: the first hears moved and 4003.
TEST(ServerSessions, ASecondSocketWithTheTokenTakesTheSessionOver) {
  TestServer s;
  auto a = WireClient::open(s.port());
  ASSERT_TRUE(a);
  const std::string token = a->readUntilReady().token;
  auto b = WireClient::open(s.port(), nullptr, token);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->readUntilReady().consumed, 0);
  WireClient::Update told = a->readUntilReady();
  EXPECT_TRUE(told.moved);
  EXPECT_TRUE(told.closed);
  EXPECT_EQ(told.closeCode, 4003);
  b->send(keyMessage("Space"));
  EXPECT_EQ(b->readUntilConsumed(1).waiting, "click");
  EXPECT_EQ(s.server->runningSessions(), 1);
  b.reset();
  EXPECT_NE(s.stopAndReadLog().find("session 1 taken over by 127.0.0.1:"), std::string::npos);
}

// Made-up, ended and expired tokens start a new session, just as no token does.
TEST(ServerSessions, ATokenThatResumesNothingGetsANewSession) {
  ServerOptions o;
  o.resumeTimeout = std::chrono::seconds(1);
  TestServer s(o);
  auto a = WireClient::open(s.port());
  ASSERT_TRUE(a);
  const std::string expired = a->readUntilReady().token;
  a->send(keyMessage("Space"));
  a->readUntilConsumed(1);
  a->close();
  a.reset();
  ASSERT_TRUE(s.waitForRunning(0));  // the resume time passed
  auto ended = WireClient::open(s.port());
  ASSERT_TRUE(ended);
  const std::string endedToken = ended->readUntilReady().token;
  ended->send(keyMessage("/"));  // ends the program
  ended->readUntilReady();
  ended.reset();
  ASSERT_TRUE(s.waitForRunning(0));
  for (const std::string& token :
       {expired, endedToken, std::string(32, '0'), std::string("x"), std::string(300, 'a')}) {
    auto c = WireClient::open(s.port(), nullptr, token);
    ASSERT_TRUE(c) << token;
    WireClient::Update u = c->readUntilReady();
    EXPECT_EQ(u.consumed, 0) << token;
    EXPECT_EQ(u.token.size(), 32u);
    EXPECT_NE(u.token, token);
  }
  std::string log = s.stopAndReadLog();
  EXPECT_NE(log.find("session 1 ended: detached, and not resumed in time"), std::string::npos) << log;
}

// A named instance's tokens start with its name, so a proxy can send a resume back to it;
// the same random part after another instance's name is unknown here: a new session.
TEST(ServerSessions, ANamedInstancesTokensStartWithItsName) {
  ServerOptions o;
  o.instance = "east-1";
  TestServer s(o);
  auto a = WireClient::open(s.port());
  ASSERT_TRUE(a);
  const std::string token = a->readUntilReady().token;
  ASSERT_TRUE(token.starts_with("east-1.")) << token;
  const std::string random = token.substr(7);
  EXPECT_EQ(random.size(), 32u);  // still 128 bits in hex
  EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  a->send(keyMessage("Space"));
  a->readUntilConsumed(1);
  a->close();
  a.reset();
  for (const std::string& other : {"west-2." + random, random, "." + random}) {
    auto c = WireClient::open(s.port(), nullptr, other);
    ASSERT_TRUE(c) << other;
    WireClient::Update u = c->readUntilReady();
    EXPECT_EQ(u.consumed, 0) << other;
    EXPECT_TRUE(u.token.starts_with("east-1.")) << u.token;
    EXPECT_NE(u.token, token);
  }
  auto b = WireClient::open(s.port(), nullptr, token);
  ASSERT_TRUE(b);
  WireClient::Update u = b->readUntilReady();
  EXPECT_EQ(u.token, token);
  EXPECT_EQ(u.consumed, 1);
}

TEST(ServerSessions, TheSeventeenthSessionOfSixteenIsRefusedBeforeTheUpgrade) {
  // Detached sessions hold their places until their resume time is over.
  CommandLine line = parseCommandLine({"--max-sessions", "16", "--resume-timeout", "1"});
  ASSERT_EQ(line.action, CommandLine::Action::Serve);
  TestServer s(line.options);
  std::vector<std::unique_ptr<WireClient>> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(WireClient::open(s.port()));
    ASSERT_TRUE(clients.back()) << i;
    EXPECT_EQ(clients.back()->readUntilReady().consumed, 0);
  }
  int status = 0;
  EXPECT_FALSE(WireClient::open(s.port(), &status));
  EXPECT_EQ(status, 503);
  // A place comes free when a session ends.
  clients.front()->close();
  ASSERT_TRUE(s.waitForRunning(15));
  auto again = WireClient::open(s.port());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->readUntilReady().consumed, 0);
  clients.clear();
  again.reset();
  std::string log = s.stopAndReadLog();
  EXPECT_NE(log.find("refused a session for 127.0.0.1:"), std::string::npos) << log;
}

// With a small --memory-limit, a second version-2 session that asks for scale 3 composes at
// the highest scale left (its frame's size says which), and once the first has ended a new one
// gets scale 3 again. When not even scale 1 fits, a new session is refused as busy.
TEST(ServerSessions, AMemoryLimitHoldsSessionsToTheScaleThatFits) {
  CommandLine line = parseCommandLine({"--memory-limit", "80M"});
  ASSERT_EQ(line.action, CommandLine::Action::Serve);
  TestServer s(line.options);
  auto atScaleThree = [&] {
    auto c = WireClient::open(s.port());
    EXPECT_TRUE(c);
    if (!c) return c;
    c->readUntilReady();
    c->send(R"({"type":"viewport","width":4800,"height":2442,"ratio":1})");
    c->send(keyMessage("Space"));
    c->readUntilConsumed(1);
    return c;
  };
  auto first = atScaleThree();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame().width(), 4800);
  auto second = atScaleThree();
  ASSERT_TRUE(second);
  const int width = second->frame().width();
  EXPECT_GT(width, kFrameWidth);
  EXPECT_LT(width, 4800);
  first->close(4100);
  second->close(4100);
  ASSERT_TRUE(s.waitForRunning(0));
  auto third = atScaleThree();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->frame().width(), 4800);
  third->close(4100);
  ASSERT_TRUE(s.waitForRunning(0));
  std::string log = s.stopAndReadLog();
  EXPECT_NE(log.find("not the 3.00 its page asked for"), std::string::npos) << log;

  CommandLine tight = parseCommandLine({"--memory-limit", "16M"});
  TestServer small(tight.options);
  auto only = WireClient::open(small.port());
  ASSERT_TRUE(only);
  only->readUntilReady();
  int status = 0;
  EXPECT_FALSE(WireClient::open(small.port(), &status));
  EXPECT_EQ(status, 503);
}

// Plain HTTP requests.
struct Reply {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;
};

Reply get(std::uint16_t port, const std::string& target, const std::string& host = "",
          bhttp::verb method = bhttp::verb::get,
          const std::map<std::string, std::string>& headers = {}) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  bhttp::request<bhttp::string_body> req{method, target, 11};
  req.set(bhttp::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  for (const auto& [name, value] : headers) req.set(name, value);
  bhttp::write(stream, req);
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.skip(method == bhttp::verb::head);
  bhttp::read(stream, buffer, parser);
  auto res = parser.release();
  Reply r{int(res.result_int()), res.body(), {}};
  for (const auto& f : res) r.headers[std::string(f.name_string())] = std::string(f.value());
  return r;
}

class EchoService : public http::Service {
 public:
  explicit EchoService(std::string prefix) : prefix_(std::move(prefix)) {}
  std::optional<http::Response> handle(const http::Request& r) const override {
    if (!r.path.starts_with(prefix_)) return std::nullopt;
    http::Response res;
    res.contentType = "text/plain";
    res.headers.emplace_back("X-Answered-By", prefix_);
    res.body = http::bodyOf(r.method + " " + r.path + " ? " + r.query + " from " + r.origin +
                            " base '" + r.basePath + "'");
    return res;
  }

 private:
  std::string prefix_;
};

TEST(ServerHttp, ThePageItsFilesAndTheirHeaders) {
  TestServer s;
  Reply page = get(s.port(), "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.headers["Content-Type"], "text/html; charset=utf-8");
  EXPECT_EQ(page.headers["X-Content-Type-Options"], "nosniff");
  EXPECT_NE(page.headers["Content-Security-Policy"].find("script-src 'self'"), std::string::npos);
  EXPECT_NE(page.body.find("<title>Ventrask</title>"), std::string::npos);
  EXPECT_NE(page.body.find("href=\"favicon.svg\""), std::string::npos);
  // Relative addresses only, and no inline script.
  EXPECT_EQ(page.body.find("src=\"/"), std::string::npos);
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  EXPECT_EQ(get(s.port(), "/?from=bookmark").status, 200);
  Reply head = get(s.port(), "/", "", bhttp::verb::head);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers["Content-Length"], std::to_string(page.body.size()));
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(get(s.port(), "/app.js", "", bhttp::verb::post).status, 405);
  Reply script = get(s.port(), "/app.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.headers["Content-Type"], "text/javascript; charset=utf-8");
  EXPECT_NE(script.body.find("window.VentraskTyping(page)"), std::string::npos);
  // The page's modules, each a script of its own, and each named by the page.
  for (const char* module : {"typing.js", "session_link.js", "controls.js"}) {
    Reply m = get(s.port(), std::string("/") + module);
    EXPECT_EQ(m.status, 200) << module;
    EXPECT_EQ(m.headers["Content-Type"], "text/javascript; charset=utf-8") << module;
    EXPECT_NE(page.body.find(std::string("<script src=\"") + module + "\" defer>"), std::string::npos)
        << module;
  }
  EXPECT_NE(get(s.port(), "/session_link.js").body.find("new URL('session'"), std::string::npos);
  EXPECT_EQ(get(s.port(), "/style.css").headers["Content-Type"], "text/css; charset=utf-8");
  Reply icon = get(s.port(), "/favicon.svg");
  EXPECT_EQ(icon.headers["Content-Type"], "image/svg+xml");
  EXPECT_NE(icon.body.find("Ventrask"), std::string::npos);
  // Without an upgrade, /session says whether a session could start.
  EXPECT_EQ(get(s.port(), "/session").status, 426);
}

// The bytes a gzip body inflates to ("<broken>" when it does not).
std::string gunzipped(const std::string& bytes) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<broken>";
  std::string out;
  char chunk[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  inflateEnd(&z);
  return r == Z_STREAM_END && z.avail_in == 0 ? out : "<broken>";
}

TEST(ServerHttp, ThePageFilesGoGzippedToClientsThatTakeIt) {
  TestServer s;
  for (const char* path : {"/", "/app.js", "/compositor.js", "/text_layer.js", "/style.css",
                           "/favicon.svg"}) {
    const std::string file(pageFile(path)->body);
    const std::map<std::string, std::string> asks = {{"Accept-Encoding", "gzip, deflate, br"}};
    Reply zipped = get(s.port(), path, "", bhttp::verb::get, asks);
    EXPECT_EQ(zipped.status, 200) << path;
    EXPECT_EQ(zipped.headers["Content-Encoding"], "gzip") << path;
    EXPECT_EQ(zipped.headers["Vary"], "Accept-Encoding") << path;
    EXPECT_LT(zipped.body.size(), file.size()) << path;
    EXPECT_EQ(gunzipped(zipped.body), file) << path;
    // HEAD says what GET would send: the same coding, type, caching and length.
    Reply head = get(s.port(), path, "", bhttp::verb::head, asks);
    EXPECT_TRUE(head.body.empty()) << path;
    for (const char* field : {"Content-Encoding", "Content-Type", "Cache-Control", "Vary",
                              "Content-Security-Policy"})
      EXPECT_EQ(head.headers[field], zipped.headers[field]) << path << " " << field;
    EXPECT_EQ(head.headers["Content-Length"], std::to_string(zipped.body.size())) << path;
    // Not asked, refused, or only other codings: the file as it is.
    for (const char* ask : {"", "identity", "gzip;q=0", "br, deflate"}) {
      std::map<std::string, std::string> headers;
      if (*ask) headers["Accept-Encoding"] = ask;
      Reply plain = get(s.port(), path, "", bhttp::verb::get, headers);
      EXPECT_EQ(plain.status, 200) << path << " " << ask;
      EXPECT_EQ(plain.headers.count("Content-Encoding"), 0u) << path << " " << ask;
      EXPECT_EQ(plain.headers["Vary"], "Accept-Encoding") << path << " " << ask;
      EXPECT_EQ(plain.body, file) << path << " " << ask;
    }
  }
}

TEST(ServerHttp, OtherRequestsGoToTheServicesInTurnElseNotFound) {
  EchoService api("/api/"), csv("/");
  ServerOptions named;
  named.allowedHosts = {"example.org"};
  TestServer s(named, {&api, &csv});
  Reply a = get(s.port(), "/api/things?page=2", "example.org:8123");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["X-Answered-By"], "/api/");
  EXPECT_EQ(a.headers["X-Content-Type-Options"], "nosniff");
  EXPECT_EQ(a.body, "GET /api/things ? page=2 from http://example.org:8123 base ''");
  EXPECT_EQ(get(s.port(), "/download.csv").headers["X-Answered-By"], "/");
  // The page's own paths are never handed to a service.
  EXPECT_EQ(get(s.port(), "/").headers["Content-Type"], "text/html; charset=utf-8");

  EchoService only("/api/");
  TestServer t({}, {&only});
  EXPECT_EQ(get(t.port(), "/download.csv").status, 404);
  EXPECT_EQ(get(t.port(), "/api/x").status, 200);
}

// Busy as every slot in use, or as the memory for sessions spent: the page asks /session
// to tell that from a proxy that drops upgrades (426).
TEST(ServerHttp, ABusyServerSaysSoAtTheSessionDoor) {
  ServerOptions slotsTaken;
  slotsTaken.maxSessions = 1;
  ServerOptions memoryTaken;
  memoryTaken.memoryLimit = 16 * 1024 * 1024;
  for (const ServerOptions& o : {slotsTaken, memoryTaken}) {
    TestServer s(o);
    EXPECT_EQ(get(s.port(), "/session").status, 426);
    auto c = WireClient::open(s.port());
    ASSERT_TRUE(c);
    c->readUntilReady();
    Reply busy = get(s.port(), "/session");
    EXPECT_EQ(busy.status, 503);
    EXPECT_NE(busy.body.find("busy"), std::string::npos);
  }
}

}  // namespace
}  // namespace ventrask
