// The sessions' slots: at most maxSessions programs run at once. A slot is taken at the door
// (before the upgrade is answered) and given back when the program thread is done; stop()
// tells every registered session to end and waits until every slot is back. Every give-back
// wakes that wait, so a session refused late (the server stopping between the door and the
// start) can never leave stop() waiting. A session keeps its slot while detached (its
// program thread holds it), and is found again by its token: 128 bits from the system's
// random source (after NAME. when the server is one named instance of several), kept here
// only as long as the session's channel lives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/server/session_channel.h"

namespace ventrask {

class SessionSlots {
 public:
  explicit SessionSlots(int most) : most_(most) {}

  // Takes a slot; false when every one is in use. running is the count seen.
  bool take(int& running);
  // Gives a slot back.
  void giveBack();
  // Registers the channel of a session that holds a slot, under its token: its number, or 0
  // when the server is stopping (the slot is then given back).
  long enter(const std::shared_ptr<SessionChannel>& channel);
  // A session that goes on, by its token: its channel and number; none for any other text.
  struct Found {
    std::shared_ptr<SessionChannel> channel;
    long id = 0;
  };
  std::optional<Found> find(std::string_view token);

  // A fresh token (hex, after "instance." when instance is not empty); none when the system
  // gives no random bytes.
  static std::optional<std::string> newToken(std::string_view instance = {});
  // Tells every session that the server stops, and waits until every slot is back.
  void stopAll();

  int running() const { return running_.load(); }
  bool full() const { return running_.load() >= most_; }

 private:
  const int most_;
  std::atomic<int> running_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::list<std::weak_ptr<SessionChannel>> channels_;
  struct Entry {
    std::weak_ptr<SessionChannel> channel;
    long id = 0;
  };
  std::unordered_map<std::string, Entry> tokens_;
  long next_ = 1;
  bool stopping_ = false;
};

}  // namespace ventrask
