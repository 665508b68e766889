/*
 * Everything here appends text to a string the caller owns, so a page grows in the order of the
 * calls: appendPageStart, then the body, then appendPageEnd, which closes the elements the first
 * left open. Page values go through appendEscaped, while fixed markup is added as it stands.
 * errorPage shows the whole sequence in its smallest form.
 */
#include "web/html_text.h"

namespace ventrask::web {

// Works byte by byte, which is enough for UTF-8: the bytes of a multi-byte character are all above
// 127 and never equal one of the four cases. The apostrophe passes unchanged, so the result fits
// only attributes in double quotes. Text must be escaped once only: a second pass turns &lt; into
// &amp;lt;.
void appendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

std::string escaped(std::string_view utf8) {
  std::string out;
  appendEscaped(out, utf8);
  return out;
}

// Encodes bytes, not characters, so one UTF-8 letter can give several groups: é is C3 A9 and
// becomes %C3%A9. A blank becomes %20, not a plus sign.
std::string urlEncoded(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, a byte above 127 would be negative and c >> 4
  // would index before the start of hex.
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first, then low half: '=' is 0x3D, so hex[3] and hex[13] give %3D.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Takes raw texts and escapes them itself, so callers must not escape the head's fields first.
// Links are basePath plus a path starting with a slash, so an empty basePath gives /lines and
// "/ventrask" gives /ventrask/lines.
void appendPageStart(std::string& out, const PageHead& head) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  appendEscaped(out, head.title);
  out += " - Ventrask</title>\n";
  if (!head.description.empty()) {
    out += "<meta name=\"description\" content=\"";
    appendEscaped(out, head.description);
    out += "\">\n";
  }
  if (!head.canonical.empty()) {
    out += "<link rel=\"canonical\" href=\"";
    appendEscaped(out, head.canonical);
    out += "\">\n";
  }
  out += "<link rel=\"stylesheet\" href=\"";
  appendEscaped(out, head.basePath);
  out += kPagesStylePath;
  out += "\">\n</head>\n<body>\n<nav aria-label=\"Ventrask\"><a href=\"";
  appendEscaped(out, head.basePath);
  out += "/\">Open the program</a> <a href=\"";
  appendEscaped(out, head.basePath);
  out += "/lines\">Lines</a> <a href=\"";
  appendEscaped(out, head.basePath);
  out += "/stats\">Statistics</a></nav>\n<main>\n";
}

void appendPageEnd(std::string& out) {
  out += "</main>\n<footer><p>Ventrask: glutenin alleles in wheat lines. The sample data is "
         "synthetic.</p></footer>\n</body>\n</html>\n";
}

// The class names here are the ones the page writers put in their markup, so a rename has to be
// made on both sides. In print, only links whose href starts with http show their address after
// the text.
const char* const kPagesStyleSheet = R"css(body { font-family: "Liberation Sans", Arial, sans-serif; margin: 0 auto; max-width: 72rem; padding: 0 1rem 2rem; color: #1a1a1a; background: #fff; line-height: 1.4; }
nav { padding: .6rem 0; border-bottom: 1px solid #ccc; margin-bottom: 1rem; }
nav a { margin-right: 1.2rem; }
a { color: #0645ad; }
h1 { font-size: 1.6rem; margin: .4rem 0 1rem; }
h2 { font-size: 1.2rem; margin: 2rem 0 .4rem; border-bottom: 1px solid #ddd; }
table { border-collapse: collapse; margin: .5rem 0 1rem; font-size: .9rem; }
caption { text-align: left; font-weight: bold; padding: .3rem 0; min-width: 24rem; }
th, td { border: 1px solid #ccc; padding: .2rem .5rem; text-align: left; vertical-align: top; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
thead th { background: #eef1f5; }
.chart-and-table { display: flex; flex-wrap: wrap; gap: 1.5rem; align-items: flex-start; }
.chart-and-table svg { max-width: 100%; height: auto; }
.note { color: #444; font-size: .9rem; max-width: 48rem; }
form.filters { display: flex; flex-wrap: wrap; gap: .8rem 1.4rem; align-items: flex-end; padding: .6rem; background: #f5f7fa; border: 1px solid #dde; }
form.filters label { display: flex; flex-direction: column; font-size: .9rem; }
form.filters input, form.filters select, form.filters button { font-size: 1rem; padding: .2rem .4rem; }
.downloads a { margin-right: 1rem; }
.error { border-left: 4px solid #a40000; padding: .4rem .8rem; background: #fdf0f0; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .2rem 1.2rem; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; }
ol.sources li { margin-bottom: .4rem; }
footer { margin-top: 3rem; font-size: .8rem; color: #555; border-top: 1px solid #ccc; }
@media print {
  nav, form.filters, .downloads, footer { display: none; }
  body { max-width: none; font-size: 11pt; color: #000; }
  a { color: #000; text-decoration: none; }
  a[href^="http"]::after { content: " <" attr(href) ">"; font-size: 9pt; }
  h2 { break-after: avoid; }
  table, svg { break-inside: avoid; }
}
)css";

}  // namespace ventrask::web

namespace ventrask::web {

std::string errorPage(std::string_view title, std::string_view message, const std::string& basePath,
                      std::string_view backPath) {
  std::string out;
  // The fields are given by position: title, basePath, canonical, description. The last two are
  // empty, so neither tag is written.
  appendPageStart(out, PageHead{std::string(title), basePath, "", ""});
  out += "<h1>";
  appendEscaped(out, title);
  out += "</h1>\n<p class=\"error\" role=\"alert\">";
  appendEscaped(out, message);
  out += "</p>\n<p><a href=\"";
  appendEscaped(out, basePath + std::string(backPath));
  out += "\">Start again</a></p>\n";
  appendPageEnd(out);
  return out;
}

}  // namespace ventrask::web
