// gzip (RFC 1952) of an answer's body with zlib, for clients that ask for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ventrask::http {

// The gzip form of the bytes; none if zlib fails (the answer then goes uncompressed).
std::optional<std::string> gzipped(std::string_view bytes, int level = 6);

}  // namespace ventrask::http
