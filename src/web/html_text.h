// Writing server-rendered HTML: texts escaped for element content and attribute values
// alike, query values percent-encoded for links, and the common head and foot of the
// program's own pages (one style sheet, no script, a navigation bar).
#pragma once

#include <string>
#include <string_view>

namespace ventrask::web {

// UTF-8 text with & < > " written as references: safe in element content and in attribute
// values, which the pages always put in double quotes.
void appendEscaped(std::string& out, std::string_view utf8);
std::string escaped(std::string_view utf8);

// A query value: everything but unreserved characters as %XX.
std::string urlEncoded(std::string_view bytes);

struct PageHead {
  std::string title;        // UTF-8
  std::string basePath;     // "" or "/ventrask"
  std::string canonical;    // absolute address for <link rel="canonical">, or empty
  std::string description;  // or empty
};

// <!DOCTYPE html> up to the opening of <main>, with the navigation bar.
void appendPageStart(std::string& out, const PageHead& head);
// Closes <main>, the body and the document.
void appendPageEnd(std::string& out);

// The style sheet the pages link (screen and print).
extern const char* const kPagesStyleSheet;
inline constexpr std::string_view kPagesStylePath = "/pages.css";

// The policy of the pages: nothing but the style sheet; forms only back to this server.
inline constexpr const char* kPagesContentSecurityPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; "
    "form-action 'self'; frame-ancestors 'none'";

}  // namespace ventrask::web

namespace ventrask::web {

// A whole page saying what was wrong with a request (a 400's body), with a way back.
std::string errorPage(std::string_view title, std::string_view message, const std::string& basePath,
                      std::string_view backPath);

}  // namespace ventrask::web
