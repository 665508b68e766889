/*
 * Wraps a finished HTML page in a response whose headers set the pages' content policy and keep
 * browsers from guessing a type other than the declared one.
 */
#include "api/html_answer.h"

#include "web/html_text.h"

namespace ventrask {

http::Response htmlResponse(int status, std::string body) {
  http::Response response;
  response.status = status;
  response.contentType = "text/html; charset=utf-8";
  response.headers.emplace_back("Content-Security-Policy", web::kPagesContentSecurityPolicy);
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.body = http::bodyOf(std::move(body));
  return response;
}

}  // namespace ventrask
