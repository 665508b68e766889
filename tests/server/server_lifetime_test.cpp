// The server's lifetimes under faults it cannot see coming: a session caught between the
// door and its start while the server stops, and a program thread that cannot be created.
// Hooks widen the window or inject the failure; every case ends with the server whole.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/server/server.h"
#include "scenario/harness.h"
#include "wire_client.h"

namespace ventrask {
namespace {

using test::WireClient;

struct HookedServer {
  explicit HookedServer(ServerHooks hooks) {
    ServerOptions o;
    o.dir = test::sampleDir();
    o.port = 0;
    server = std::make_unique<Server>(o, std::vector<const http::Service*>{}, log, std::move(hooks));
    std::string error;
    EXPECT_TRUE(server->start(error)) << error;
  }
  std::ostringstream log;
  std::unique_ptr<Server> server;
};

TEST(ServerLifetimes, StopReturnsWhenAnUpgradeIsCaughtBetweenTheDoorAndItsStart) {
  std::promise<void> atTheDoor;
  std::shared_future<void> stopping;
  std::promise<void> stopCalled;
  stopping = stopCalled.get_future().share();
  ServerHooks hooks;
  hooks.beforeSessionEnters = [&] {
    atTheDoor.set_value();
    // Holds the slot until stop() is under way.
    stopping.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  HookedServer s(std::move(hooks));
  std::thread client([&] {
    int status = 0;
    auto c = WireClient::open(s.server->port(), &status);
    if (c) c->readUntilReady();  // closed without a session
  });
  atTheDoor.get_future().wait();
  auto stopped = std::async(std::launch::async, [&] { s.server->stop(); });
  stopCalled.set_value();
  // A watchdog far beyond the stop deadline: without the wakeup stop() would wait for ever.
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  client.join();
  EXPECT_EQ(s.server->runningSessions(), 0);
  EXPECT_EQ(s.log.str().find("still running"), std::string::npos) << s.log.str();
}

TEST(ServerLifetimes, ASessionWhoseThreadCannotStartIsRefusedAndTheOthersGoOn) {
  std::atomic<int> starts{0};
  ServerHooks hooks;
  hooks.beforeProgramThread = [&] {
    if (starts++ == 1)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread");
  };
  HookedServer s(std::move(hooks));
  auto first = WireClient::open(s.server->port());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->readUntilReady().consumed, 0);

  auto refused = WireClient::open(s.server->port());
  ASSERT_TRUE(refused);
  WireClient::Update u = refused->readUntilReady();
  EXPECT_TRUE(u.closed);
  EXPECT_EQ(u.closeCode, 4002);
  ASSERT_EQ(u.errors.size(), 1u);
  EXPECT_EQ(u.errors[0], "the server cannot start the program");

  // The first session goes on, and the refused one's slot is back for the next.
  first->send(R"({"type":"key","key":" "})");
  EXPECT_EQ(first->readUntilConsumed(1).consumed, 1);
  auto next = WireClient::open(s.server->port());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->readUntilReady().consumed, 0);
  EXPECT_EQ(s.server->runningSessions(), 2);
  first.reset();
  next.reset();
  s.server->stop();
  EXPECT_NE(s.log.str().find("session 2 refused for 127.0.0.1:"), std::string::npos) << s.log.str();
  EXPECT_NE(s.log.str().find("its program cannot start"), std::string::npos);
}

}  // namespace
}  // namespace ventrask
