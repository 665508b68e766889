// The session's deflate stream for version-3 updates, read back as the page reads it: one
// raw inflater kept across updates, each piece completed with 00 00 FF FF, a reset update
// starting a new one.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "display/display_update.h"
#include "platform/server/update_deflater.h"
#include "platform/server/wire.h"

namespace ventrask {
namespace {

class PageInflater {
 public:
  PageInflater() { ok_ = inflateInit2(&z_, -15) == Z_OK; }
  ~PageInflater() { inflateEnd(&z_); }
  // The update as the encoder made it, or "" when the message does not inflate.
  std::string take(const std::string& m) {
    if (m.size() < 8 || !(m[3] & wire::kDeflated)) return m;
    if (m[3] & update::kReset) inflateReset(&z_);
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<std::uint8_t>(m[4 + i]);
    std::string in = m.substr(8) + std::string("\0\0\xFF\xFF", 4);
    std::string out(length, '\0');
    z_.next_in = reinterpret_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(in.size());
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z_, Z_SYNC_FLUSH);
    if (!ok_ || (r != Z_OK && r != Z_BUF_ERROR) || z_.avail_out != 0 || z_.avail_in != 0)
      return "";
    std::string header = m.substr(0, 4);
    header[3] = static_cast<char>(header[3] & ~wire::kDeflated);
    return header + out;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

std::string update(bool reset, const std::string& records) {
  return std::string("V3") + char(update::kLayoutVersion) + char(reset ? update::kReset : 0) +
         records;
}

TEST(UpdateDeflaterTest, UpdatesContinueOneStreamThatAResetStartsAgain) {
  std::string list;
  for (int i = 0; i < 300; ++i) list += "row " + std::to_string(i * 7919 % 1000) + " name ";
  const std::string first = update(true, "\x03" + list);
  const std::string again = update(false, "\x08" + list);
  const std::string other = update(false, "\x03small");
  UpdateDeflater deflater;
  PageInflater page;
  std::string m;
  deflater.encode(first, m);
  EXPECT_TRUE(m[3] & wire::kDeflated);
  EXPECT_LT(m.size(), first.size());
  EXPECT_EQ(page.take(m), first);
  deflater.encode(again, m);
  // What the last update said costs a reference into it.
  EXPECT_LT(m.size(), again.size() / 20);
  EXPECT_EQ(page.take(m), again);
  deflater.encode(other, m);
  EXPECT_EQ(page.take(m), other);
  // A reset starts a new stream: a page that just came (a new inflater) reads it.
  deflater.encode(first, m);
  PageInflater fresh;
  EXPECT_EQ(fresh.take(m), first);
  deflater.encode(again, m);
  EXPECT_EQ(fresh.take(m), again);
}

TEST(UpdateDeflaterTest, AHeaderAloneAndEveryByteGoThrough) {
  UpdateDeflater deflater;
  PageInflater page;
  std::string m;
  deflater.encode(update(true, ""), m);
  EXPECT_EQ(m, update(true, ""));
  std::string bytes;
  for (int i = 0; i < 256 * 40; ++i) bytes.push_back(static_cast<char>((i * 131) % 256));
  deflater.encode(update(true, bytes), m);
  EXPECT_EQ(page.take(m), update(true, bytes));
}

}  // namespace
}  // namespace ventrask
