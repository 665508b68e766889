// Reading the request headers that choose an answer's form: Accept (which media types the
// client takes), Accept-Encoding (whether it takes gzip) and If-None-Match (which tagged
// versions it already holds). Each is parsed as RFC 9110 writes it, leniently: a list of
// comma-separated items, parameters after ";", a q of 0 refusing the item.
#pragma once

#include <string_view>

namespace ventrask::http {

// Whether an Accept header takes that media type ("application/json"); an empty header takes
// everything.
bool acceptsType(std::string_view accept, std::string_view type);
// Whether an Accept header names text/html before, or without, any JSON type (a browser).
bool prefersHtml(std::string_view accept);
bool acceptsGzip(std::string_view acceptEncoding);
// Whether an If-None-Match header names that entity tag (with its quotes), or is "*".
bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace ventrask::http
