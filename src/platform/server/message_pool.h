// The buffers one session's messages are written in, kept for its next updates. The program
// thread takes a buffer, writes a message into it and moves it into the session's queue; the
// socket writes it from there and gives it back. Buffers are handed out last-in first-out
// (the one just written is warm in the cache), the large one first while there is one. What
// is kept is bounded: at most kMaxBuffers buffers of at most kKeptBytes of storage together,
// and besides them one larger buffer, only while the session's updates need one that large:
// after kUpdatesBeforeTrim updates in a row whose messages all fitted kKeptBytes it is let
// go (as a huge first frame's is). Likewise, every kUpdatesBeforeTrim updates the buffers
// that none of them took (the fewest the pool held at any time) are let go, so that a burst
// (a whole frame) leaves no more kept than the updates since need. Not thread-safe: its
// owner (the session channel) guards it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ventrask {

class MessagePool {
 public:
  static constexpr std::size_t kKeptBytes = 2 * 1024 * 1024;
  static constexpr std::size_t kMaxBuffers = 64;
  static constexpr int kUpdatesBeforeTrim = 8;

  // An empty buffer, with the storage of one given back when there is one.
  std::string take();
  // A buffer whose message was written (or dropped): kept for a later take when it fits the
  // bounds, freed otherwise.
  void give(std::string buffer);
  // A message of this many bytes is part of the current update.
  void note(std::size_t bytes);
  // The current update is over: the large buffer goes once that many updates did not need it.
  void endUpdate();

  std::size_t buffers() const { return small_.size() + (large_.capacity() > kKeptBytes ? 1 : 0); }
  std::size_t keptBytes() const;

 private:
  std::vector<std::string> small_;
  std::size_t smallBytes_ = 0;  // the storage of small_ together
  std::string large_;           // a buffer over kKeptBytes, or empty
  std::size_t largest_ = 0;     // the largest message of the current update
  int smallUpdates_ = kUpdatesBeforeTrim;  // updates in a row that needed no large buffer
  int updates_ = 0;             // updates since the last trim of small_
  std::size_t fewest_ = 0;      // the fewest small_ held since then: what they did not need
};

}  // namespace ventrask
