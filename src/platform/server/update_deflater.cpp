#include "platform/server/update_deflater.h"

#include "display/display_update.h"
#include "platform/server/wire.h"

namespace ventrask {

namespace {
// Most of the saving is the long repeats between updates, which every level finds; over the
// tour level 4 sends 4 % more than 6 in 60 % of the time.
constexpr int kLevel = 4;
}  // namespace

UpdateDeflater::UpdateDeflater() = default;

UpdateDeflater::~UpdateDeflater() {
  if (open_) deflateEnd(&z_);
}

void UpdateDeflater::encode(std::string_view update, std::string& out) {
  // Its 256 KiB of state only for a session that gets updates (version 2 gets none).
  if (update.size() > 4 && !tried_) {
    tried_ = true;
    open_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  if (update.size() > 4 && open_ && (static_cast<std::uint8_t>(update[3]) & update::kReset))
    usable_ = deflateReset(&z_) == Z_OK;
  if (update.size() <= 4 || !open_ || !usable_) {
    out.assign(update);
    return;
  }
  const std::string_view records = update.substr(4);
  // Only the header is copied; the records go through zlib.
  out.assign(update.substr(0, 4));
  out.resize(8);
  out[3] = static_cast<char>(out[3] | wire::kDeflated);
  for (int i = 0; i < 4; ++i)
    out[4 + i] = static_cast<char>((records.size() >> (8 * i)) & 0xFF);
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(records.data()));
  z_.avail_in = static_cast<uInt>(records.size());
  // A sync flush ends every update: the page can inflate it whole before the next one comes.
  for (;;) {
    const std::size_t at = out.size();
    const std::size_t room = deflateBound(&z_, z_.avail_in) + 16;
    out.resize(at + room);
    z_.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z_.avail_out = static_cast<uInt>(room);
    const int r = deflate(&z_, Z_SYNC_FLUSH);
    out.resize(out.size() - z_.avail_out);
    if (r != Z_OK && r != Z_BUF_ERROR) {
      // The stream is lost for the page: plain updates until a reset starts another.
      usable_ = false;
      out.assign(update);
      return;
    }
    if (z_.avail_in == 0 && z_.avail_out > 0) break;
  }
  if (out.size() >= 12 && out.compare(out.size() - 4, 4, std::string_view("\0\0\xFF\xFF", 4)) == 0)
    out.resize(out.size() - 4);
}

}  // namespace ventrask
