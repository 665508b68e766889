// BlockReader: a data file read in blocks, only as far as its reader parses. The file is
// opened without blocking and anything but a regular file (a FIFO, a device, a folder) reads
// as no bytes, so a special file in place of the data never hangs the program. parse() runs
// a record parser over the bytes buffered from the current position; when the parser ran
// into the end of the buffer before the end of the file, the buffer takes another block and
// the record is parsed again, so a record is always parsed whole and memory holds only the
// record being read and one block. The buffered bytes stay in place from one parse to the
// next refill, and past close() until the next open().
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "data/field_scanner.h"

namespace ventrask {

enum class OpenResult { Opened, Missing, NotRegular, Unreadable };

class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  BlockReader() = default;
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Opens the file for reading from its first byte. Any result but Opened reads as no bytes.
  OpenResult open(const std::filesystem::path& file);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // parse(scanner) reads one record from the scanner; it may run more than once for the same
  // record and must give the same result from the same bytes.
  template <class Parse>
  void parse(Parse&& parse) {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      const char* end = buffer_.data() + end_;
      FieldScanner scanner(begin, end);
      parse(scanner);
      if (scanner.position() < end || atEnd_ || !refill()) {
        start_ += static_cast<std::size_t>(scanner.position() - begin);
        return;
      }
    }
  }

  // True once the data is exhausted for the scanner: no byte left, or a Ctrl-Z next.
  bool exhausted();
  // Bytes consumed from the start of the file.
  std::size_t offset() const { return consumed_ + start_; }
  // The file's size at open (regular files only).
  std::size_t fileSize() const { return fileSize_; }
  // False when a read failed (the data then ends there).
  bool readOk() const { return readOk_; }
  // The unparsed bytes buffered so far, and more of them: false at the end of the file.
  const char* data() const { return buffer_.data() + start_; }
  std::size_t available() const { return end_ - start_; }
  bool refill();
  // Marks n buffered bytes as consumed (n <= available()).
  void skip(std::size_t n) { start_ += n; }
  // Frees a buffer grown far for one huge record (open() does so too); the buffered bytes are
  // dropped, so nothing may view them.
  void giveBackGrownBuffer();

 private:
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;  // the unparsed bytes in buffer_
  std::size_t consumed_ = 0;         // file bytes dropped from the buffer's front
  std::size_t fileSize_ = 0;
  bool atEnd_ = true;
  bool readOk_ = true;
};

// Opens path read-only without blocking; returns the descriptor of a regular file, or -1
// with why (Missing, NotRegular, Unreadable) in result.
int openRegularFile(const std::filesystem::path& path, OpenResult& result);

}  // namespace ventrask
