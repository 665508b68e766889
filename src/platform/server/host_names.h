// The hosts the server answers for: the names given by --allowed-host and --public-url, the
// listen address's host, the loopback names (localhost, 127.0.0.1, ::1), and any address
// written as digits (a page loaded from an address cannot be moved to another by DNS). A
// request whose Host is none of them is answered 421 before anything else, so a page of
// another site whose name was pointed at this server (DNS rebinding) reaches nothing here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventrask {

// The host of a Host header's value, in lower case, without its port or IPv6 brackets;
// none when it is not a host name or an address.
std::optional<std::string> hostOfHeader(std::string_view host);

class AllowedHosts {
 public:
  // names: host names in any case (the listen address, --allowed-host, --public-url's host).
  explicit AllowedHosts(const std::vector<std::string>& names);

  bool allows(std::string_view hostHeader) const;

 private:
  std::vector<std::string> names_;
};

}  // namespace ventrask
