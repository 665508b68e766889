/*
 * Keeps the books on open connections, running sessions and unknown resume tokens per client
 * address, all under one mutex. A connection enters through admit, and its ticket's destructor
 * takes it out again. A session is first counted on the connection by takeSession, then
 * handOverSession moves that count to a SessionCount, whose destructor gives it back. Functions
 * ending in Locked expect the caller to hold the mutex, which is not recursive. Exempt addresses
 * skip the per-address caps, yet their connections still fill the total.
 */
#include "platform/server/connection_limits.h"

#include <algorithm>

namespace ventrask {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isLoopback(const std::string& address) {
  beast::error_code ec;
  auto a = net::ip::make_address(address, ec);
  if (ec) return false;
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6()).is_loopback();
  return a.is_loopback();
}

}  // namespace

// Made by admit, which also sets place_; the destructor erases through that iterator, so a hold
// that was never put in the list must not be destroyed.
ConnectionHold::ConnectionHold(ConnectionLimits& limits, std::string address)
    : limits_(limits), address_(std::move(address)) {}

ConnectionHold::~ConnectionHold() {
  limits_.release(*this);
}

void ConnectionHold::setCloser(std::function<void()> closer) {
  std::lock_guard lock(limits_.mutex_);
  closer_ = std::move(closer);
}

bool ConnectionHold::takeSession(const std::string& client) {
  // Nothing is recorded for an exempt client, so handOverSession later returns null for it.
  if (limits_.exempt(client)) return true;
  std::lock_guard lock(limits_.mutex_);
  if (!sessionClient_.empty()) return true;  // counted already on this connection
  // With a cap of 8 and 8 sessions counted, making room lowers the count to 7 and the increment
  // below restores 8. Making room may erase the map entry, so the count is looked up afresh each
  // time.
  if (limits_.sessions_[client] >= limits_.caps_.perAddressSessions &&
      !limits_.makeRoomLocked(client)) {
    // The lookup above creates a zero entry when the address had none; it is removed so that
    // refused addresses don't pile up in the map.
    if (limits_.sessions_[client] == 0) limits_.sessions_.erase(client);
    return false;
  }
  ++limits_.sessions_[client];
  sessionClient_ = client;
  return true;
}

std::unique_ptr<SessionCount> ConnectionHold::handOverSession(
    const std::shared_ptr<SessionChannel>& channel) {
  std::lock_guard lock(limits_.mutex_);
  if (sessionClient_.empty()) return nullptr;
  std::unique_ptr<SessionCount> count(new SessionCount(limits_, sessionClient_, channel));
  limits_.running_[sessionClient_].push_back(count.get());
  // The number in sessions_ stays as it is and only its owner changes. Without this clear, release
  // would subtract the same session a second time when the connection closes.
  sessionClient_.clear();
  return count;
}

SessionCount::~SessionCount() {
  std::lock_guard lock(limits_.mutex_);
  // False when makeRoomLocked has already taken this session out of both maps; going on would
  // uncount it twice.
  if (!counted_) return;
  auto& mine = limits_.running_[client_];
  mine.remove(this);
  if (mine.empty()) limits_.running_.erase(client_);
  limits_.uncountLocked(client_);
}

void ConnectionLimits::uncountLocked(const std::string& client) {
  auto it = sessions_.find(client);
  if (it != sessions_.end() && --it->second <= 0) sessions_.erase(it);
}

bool ConnectionLimits::makeRoomLocked(const std::string& client) {
  auto found = running_.find(client);
  if (found == running_.end()) return false;
  for (auto it = found->second.begin(); it != found->second.end(); ++it) {
    SessionCount* count = *it;
    auto channel = count->channel_.lock();
    // A session that is gone or still attached is passed over, and the search goes on to the next
    // younger one.
    if (!channel || !channel->closeIfDetached(SessionEnd::MadeRoom)) continue;
    count->counted_ = false;
    found->second.erase(it);
    if (found->second.empty()) running_.erase(found);
    uncountLocked(client);
    return true;
  }
  return false;
}

// Refills the bucket for the time passed but spends nothing; only unknownToken does that. An empty
// bucket after 9 seconds holds 9 / 6 = 1.5 tokens, enough for a yes.
bool ConnectionLimits::mayPresentToken(const std::string& client) {
  if (exempt(client)) return true;
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(client);
  if (it == tokens_.end()) return true;
  const auto now = std::chrono::steady_clock::now();
  const double refilled = std::chrono::duration<double>(now - it->second.at) / kTokenRefill;
  it->second.left = std::min(kUnknownTokens, it->second.left + refilled);
  it->second.at = now;
  return it->second.left >= 1;
}

void ConnectionLimits::unknownToken(const std::string& client) {
  if (exempt(client)) return;
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Bounded: a bucket left alone a minute is full again, and is forgotten.
  if (tokens_.size() >= 4096)
    std::erase_if(tokens_, [&](const auto& t) {
      return now - t.second.at >= kTokenRefill * int(kUnknownTokens);
    });
  // The hard bound when the sweep frees too little. Clearing gives every address a full bucket
  // again.
  if (tokens_.size() >= 65536) tokens_.clear();
  // A new address starts with 10 and has 9 left after the deduction below.
  auto [it, fresh] = tokens_.try_emplace(client, TokenBucket{kUnknownTokens, now});
  if (!fresh) {
    const double refilled = std::chrono::duration<double>(now - it->second.at) / kTokenRefill;
    it->second.left = std::min(kUnknownTokens, it->second.left + refilled);
    it->second.at = now;
  }
  it->second.left = std::max(0.0, it->second.left - 1);
}

ConnectionLimits::ConnectionLimits(Caps caps, ServerLog& log) : caps_(std::move(caps)), log_(log) {}

bool ConnectionLimits::exempt(const std::string& address) const {
  return isLoopback(address) ||
         std::find(caps_.trustedProxies.begin(), caps_.trustedProxies.end(), address) !=
             caps_.trustedProxies.end();
}

ConnectionTicket ConnectionLimits::admit(const net::ip::address& peer) {
  const std::string address = peer.to_string();
  const bool free = exempt(address);
  std::lock_guard lock(mutex_);
  if (open_.load() >= caps_.maxConnections) return nullptr;
  if (!free && connections_[address] >= caps_.perAddressConnections) return nullptr;
  if (!free) ++connections_[address];
  ++open_;
  auto hold = std::make_shared<ConnectionHold>(*this, address);
  // Appending keeps the list in order of arrival, which closeOldestIdle relies on; the stored
  // iterator lets release erase without a search.
  hold->place_ = holds_.insert(holds_.end(), hold.get());
  return hold;
}

void ConnectionLimits::release(ConnectionHold& hold) {
  std::lock_guard lock(mutex_);
  holds_.erase(hold.place_);
  --open_;
  auto drop = [](std::map<std::string, int>& counts, const std::string& key) {
    auto it = counts.find(key);
    if (it != counts.end() && --it->second <= 0) counts.erase(it);
  };
  // An exempt connection has no entry of its own here, so a key that isn't found is simply
  // skipped.
  drop(connections_, hold.address_);
  if (!hold.sessionClient_.empty()) drop(sessions_, hold.sessionClient_);
}

std::string ConnectionLimits::clientOf(const std::string& peer, std::string_view forwardedFor) const {
  if (forwardedFor.empty() ||
      std::find(caps_.trustedProxies.begin(), caps_.trustedProxies.end(), peer) ==
          caps_.trustedProxies.end())
    return peer;
  const auto comma = forwardedFor.rfind(',');
  const std::string last(trimmed(comma == std::string_view::npos ? forwardedFor
                                                                  : forwardedFor.substr(comma + 1)));
  beast::error_code ec;
  auto address = net::ip::make_address(last, ec);
  // Text that doesn't parse falls back to the peer. Printing the parsed address gives different
  // spellings of one IPv6 address the same key in the maps.
  return ec ? peer : address.to_string();
}

bool ConnectionLimits::closeOldestIdle() {
  std::lock_guard lock(mutex_);
  for (ConnectionHold* hold : holds_) {
    if (hold->idle() && hold->closer_) {
      hold->setIdle(false);  // asked once
      // Runs with mutex_ held, so a closer must not call setCloser or drop the last ticket before
      // it returns; both take the same lock.
      hold->closer_();
      return true;
    }
  }
  return false;
}

// Of five refusals within one second the first is written and four are counted; the next refusal
// after that second reports "4 more". The lock is released before writing, so a slow log doesn't
// hold up admissions.
void ConnectionLimits::logRefusal(const std::string& text) {
  std::unique_lock lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastLog_ < std::chrono::seconds(1)) {
    ++unlogged_;
    return;
  }
  lastLog_ = now;
  const long more = unlogged_;
  unlogged_ = 0;
  lock.unlock();
  log_.line(text + (more ? " (and " + std::to_string(more) + " more refused since the last line)" : ""));
}

}  // namespace ventrask
