// A session's message buffers: the pool's reuse and its bounds, and the buffers' round trip
// through the session channel, whole and in order while the program waits for the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/server/message_pool.h"
#include "platform/server/session_channel.h"

namespace ventrask {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1024 * 1024;

std::string withStorage(std::size_t bytes) {
  std::string s;
  s.reserve(bytes);
  s.assign(16, 'x');
  return s;
}

TEST(MessagePool, ABufferGivenBackIsTheNextTakenEmptyWithItsStorage) {
  MessagePool pool;
  EXPECT_EQ(pool.take().capacity(), std::string().capacity());  // none yet: a new one
  std::string a = withStorage(1000), b = withStorage(3000);
  const char* aData = a.data();
  const char* bData = b.data();
  pool.give(std::move(a));
  pool.give(std::move(b));
  EXPECT_EQ(pool.buffers(), 2u);
  std::string first = pool.take();  // the last given back first
  EXPECT_EQ(first.data(), bData);
  EXPECT_TRUE(first.empty());
  EXPECT_GE(first.capacity(), 3000u);
  EXPECT_EQ(pool.take().data(), aData);
  EXPECT_EQ(pool.buffers(), 0u);
  pool.give(std::string("short"));  // no storage of its own: nothing to keep
  EXPECT_EQ(pool.buffers(), 0u);
}

// Small buffers are kept up to a count and up to kKeptBytes of storage together.
TEST(MessagePool, WhatIsKeptIsBoundedByCountAndBytes) {
  struct Case {
    const char* what;
    std::size_t buffers, bytesEach, kept;
  };
  const Case cases[] = {
      {"many small ones, up to the count", MessagePool::kMaxBuffers + 10, 1000,
       MessagePool::kMaxBuffers},
      {"a few large ones, up to the bytes", 5, kMiB - 64, 2},
      {"one at the bound", 3, MessagePool::kKeptBytes, 1},
  };
  for (const Case& c : cases) {
    MessagePool pool;
    for (std::size_t i = 0; i < c.buffers; ++i) pool.give(withStorage(c.bytesEach));
    EXPECT_EQ(pool.buffers(), c.kept) << c.what;
    EXPECT_LE(pool.keptBytes(), MessagePool::kKeptBytes) << c.what;
  }
}

// A buffer past kKeptBytes stays while updates need one that large, and goes after
// kUpdatesBeforeTrim updates in a row that did not; one given back after that is not kept.
TEST(MessagePool, ALargeBufferIsLetGoAfterUpdatesThatDidNotNeedIt) {
  MessagePool pool;
  const std::size_t large = 3 * kMiB;
  pool.note(large);
  std::string big = withStorage(large);
  const char* bigData = big.data();
  pool.give(std::move(big));
  pool.endUpdate();
  for (int u = 1; u < MessagePool::kUpdatesBeforeTrim; ++u) {
    pool.note(500);
    pool.endUpdate();
  }
  ASSERT_EQ(pool.buffers(), 1u);
  std::string taken = pool.take();  // the large one goes out first, and comes back
  EXPECT_EQ(taken.data(), bigData);
  pool.give(std::move(taken));
  pool.endUpdate();  // the last update that did not need it
  EXPECT_EQ(pool.buffers(), 0u);
  EXPECT_EQ(pool.keptBytes(), 0u);
  pool.give(withStorage(large));
  EXPECT_EQ(pool.buffers(), 0u);

  // An update that needs one again keeps it, and starts the count again.
  pool.note(large);
  pool.give(withStorage(large));
  EXPECT_EQ(pool.buffers(), 1u);
  pool.endUpdate();
  pool.endUpdate();
  EXPECT_EQ(pool.buffers(), 1u);
  EXPECT_GT(pool.keptBytes(), MessagePool::kKeptBytes);
}

// After a burst (a whole frame in many messages) the buffers that the updates since did not
// take go, once kUpdatesBeforeTrim updates have passed; those they take stay.
TEST(MessagePool, BuffersTheLastUpdatesDidNotTakeAreLetGo) {
  MessagePool pool;
  for (int i = 0; i < 10; ++i) pool.give(withStorage(1000));
  auto updates = [&pool](int count, int buffersEach) {
    for (int u = 0; u < count; ++u) {
      std::vector<std::string> taken;
      for (int b = 0; b < buffersEach; ++b) taken.push_back(pool.take());
      for (std::string& b : taken) pool.give(std::move(b));
      pool.endUpdate();
    }
  };
  updates(MessagePool::kUpdatesBeforeTrim, 2);  // the first round counts from the burst on
  EXPECT_EQ(pool.buffers(), 10u);
  updates(MessagePool::kUpdatesBeforeTrim - 1, 2);
  EXPECT_EQ(pool.buffers(), 10u);
  updates(1, 3);  // one update needed three
  EXPECT_EQ(pool.buffers(), 3u);
  EXPECT_LE(pool.keptBytes(), 3 * 2000u);
  updates(5 * MessagePool::kUpdatesBeforeTrim, 3);  // what they take stays
  EXPECT_EQ(pool.buffers(), 3u);
  updates(MessagePool::kUpdatesBeforeTrim, 0);  // nothing taken: nothing kept
  EXPECT_EQ(pool.buffers(), 0u);
}

SessionChannel::Limits channelLimits(std::size_t queuedBytes) {
  SessionChannel::Limits l;
  l.maxQueuedBytes = queuedBytes;
  l.idleTimeout = 10s;
  return l;
}

// What the socket writes is the storage the program wrote, and it comes back to the program.
TEST(SessionChannel, AMessagesBufferGoesToTheSocketAndBack) {
  SessionChannel c(channelLimits(1000));
  std::string m = c.buffer();
  m.assign(300, 'u');
  const char* data = m.data();
  ASSERT_TRUE(c.send(std::move(m), true));
  auto out = c.popOutgoing();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->bytes.data(), data);
  EXPECT_EQ(out->bytes, std::string(300, 'u'));
  c.recycle(std::move(out->bytes));
  std::string again = c.buffer();
  EXPECT_EQ(again.data(), data);
  EXPECT_TRUE(again.empty());
}

// A message dropped unwritten (the socket detached, or a new one attached) gives its buffer
// back too.
TEST(SessionChannel, DroppedMessagesGiveTheirBuffersBack) {
  SessionChannel::Limits limits = channelLimits(1000);
  limits.resumeTimeout = 10s;
  SessionChannel c(limits, "t");
  bool tookOver = false;
  const long first = c.attach([] {}, tookOver);
  std::string queued = c.buffer();
  queued.assign(200, 'q');
  const char* queuedData = queued.data();
  ASSERT_TRUE(c.send(std::move(queued), true));
  c.attach([] {}, tookOver);  // drops what was queued for the first socket
  EXPECT_FALSE(c.current(first));
  EXPECT_EQ(c.buffer().data(), queuedData);

  EXPECT_TRUE(c.detach(first + 1, SessionEnd::PeerClosed));
  std::string unseen = c.buffer();
  unseen.assign(200, 'd');
  const char* unseenData = unseen.data();
  ASSERT_TRUE(c.send(std::move(unseen), true));  // nobody to show it to
  EXPECT_EQ(c.buffer().data(), unseenData);
}

// The program writes faster than the reader takes, so it waits for room again and again;
// every message arrives whole and in order, and no more buffers are ever made than can be
// in use at once (the queue's four, the one being read, the one being written).
TEST(SessionChannel, UnderBackpressureMessagesArriveWholeAndInOrderInReusedBuffers) {
  constexpr int kMessages = 400;
  constexpr std::size_t kBytes = 1500;
  SessionChannel c(channelLimits(4 * kBytes));
  auto fill = [](int n, std::string& m) {
    m.reserve(kBytes);
    m.resize(kBytes - std::size_t(n % 7));  // sizes vary a little; none outgrows a buffer
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<char>('a' + (n + i) % 26);
    std::memcpy(m.data(), &n, sizeof n);
  };
  int made = 0;
  std::thread program([&] {
    for (int n = 0; n < kMessages; ++n) {
      std::string m = c.buffer();
      if (m.capacity() < kBytes) ++made;
      fill(n, m);
      if (!c.send(std::move(m), true)) return;
    }
    c.finish(SessionEnd::ProgramEnded);
  });
  int received = 0;
  bool whole = true;
  std::string expected;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!c.drained() && std::chrono::steady_clock::now() < deadline) {
    auto out = c.popOutgoing();
    if (!out) {
      std::this_thread::sleep_for(20us);
      continue;
    }
    fill(received, expected);
    whole = whole && out->bytes == expected && out->binary;
    ++received;
    // A slow read now and then: the program fills the queue and waits.
    std::this_thread::sleep_for(received % 50 == 0 ? 2ms : 20us);
    c.recycle(std::move(out->bytes));
  }
  program.join();
  EXPECT_EQ(received, kMessages);
  EXPECT_TRUE(whole);
  EXPECT_GE(made, 1);
  EXPECT_LE(made, 6);
  EXPECT_EQ(c.end(), SessionEnd::ProgramEnded);
}

}  // namespace
}  // namespace ventrask
