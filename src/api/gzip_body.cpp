/*
 * Compresses a whole body in one zlib call into a buffer sized beforehand.
 */
#include "api/gzip_body.h"

#include <zlib.h>

namespace ventrask::http {

std::optional<std::string> gzipped(std::string_view bytes, int level) {
  z_stream z{};
  // 15 + 16: the largest window, written with the gzip header and trailer.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  // deflateBound is asked after deflateInit2, so it allows for the gzip wrapper; with that much
  // room a single Z_FINISH call can end the stream.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  const std::size_t written = out.size() - z.avail_out;
  // Runs before the result is checked, so zlib's state is freed on failure too.
  deflateEnd(&z);
  if (result != Z_STREAM_END) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace ventrask::http
