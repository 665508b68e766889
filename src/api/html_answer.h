// An answer that is one of the server-rendered pages: HTML under the pages' security
// policy (no script at all, forms only back to this server).
#pragma once

#include <string>

#include "api/http_exchange.h"

namespace ventrask {

http::Response htmlResponse(int status, std::string body);

}  // namespace ventrask
