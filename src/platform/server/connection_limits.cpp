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
  if (limits_.exempt(client)) return true;
  std::lock_guard lock(limits_.mutex_);
  int& n = limits_.sessions_[client];
  if (n >= limits_.caps_.perAddressSessions) {
    if (n == 0) limits_.sessions_.erase(client);
    return false;
  }
  ++n;
  sessionClient_ = client;
  return true;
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
  return ec ? peer : address.to_string();
}

bool ConnectionLimits::closeOldestIdle() {
  std::lock_guard lock(mutex_);
  for (ConnectionHold* hold : holds_) {
    if (hold->idle() && hold->closer_) {
      hold->setIdle(false);  // asked once
      hold->closer_();
      return true;
    }
  }
  return false;
}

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
