// A Beast body that sends a shared, immutable string without copying it: the data services'
// answers (http::Body) go to the socket as they are, and an error text is moved in once.
#pragma once

#include <boost/optional.hpp>

#include <memory>
#include <string>
#include <utility>

#include "platform/server/http_message.h"

namespace ventrask {

struct SharedBody {
  using value_type = std::shared_ptr<const std::string>;

  static std::uint64_t size(const value_type& body) { return body ? body->size() : 0; }

  class writer {
   public:
    using const_buffers_type = net::const_buffer;
    template <bool isRequest, class Fields>
    writer(const bhttp::header<isRequest, Fields>&, const value_type& body) : body_(body) {}
    void init(beast::error_code& ec) { ec = {}; }
    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
      ec = {};
      if (sent_ || !body_ || body_->empty()) return boost::none;
      sent_ = true;
      return std::make_pair(net::const_buffer(body_->data(), body_->size()), false);
    }

   private:
    const value_type& body_;
    bool sent_ = false;
  };
};

// What a connection writes: any answer, its body shared.
using Answer = bhttp::response<SharedBody>;

inline Answer toAnswer(Response res) {
  Answer out{res.result(), res.version()};
  for (const auto& field : res) out.set(field.name_string(), field.value());
  out.keep_alive(res.keep_alive());
  out.body() = std::make_shared<const std::string>(std::move(res.body()));
  return out;
}

}  // namespace ventrask
