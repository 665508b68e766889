// A version-3 session's updates as they go out: every update's records are the next piece of
// one raw deflate stream (RFC 1951) kept for the session, ended by a sync flush whose empty
// stored block's last four bytes (00 00 FF FF) are left off, as permessage-deflate does. The
// page keeps its inflater across updates too, so what repeats from one update to the next
// (the operations of a list page, its colours and places) costs a few bytes. A reset update
// starts a new stream on both sides. Should deflating fail, updates go out plain until the
// next reset.
#pragma once

#include <string>
#include <string_view>

#include <zlib.h>

namespace ventrask {

class UpdateDeflater {
 public:
  UpdateDeflater();
  ~UpdateDeflater();
  UpdateDeflater(const UpdateDeflater&) = delete;
  UpdateDeflater& operator=(const UpdateDeflater&) = delete;

  // update: an encoder's message (4-byte header, records). out (its buffer reused): the
  // header with flag 2 set, the records' length (u32), the deflated records; or, when
  // deflating is not possible, the update as it is.
  void encode(std::string_view update, std::string& out);

 private:
  z_stream z_{};
  bool tried_ = false;   // the stream was set up (at the first update)
  bool open_ = false;    // z_ holds a stream
  bool usable_ = false;  // the page's inflater follows this stream
};

}  // namespace ventrask
