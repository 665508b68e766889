#include "data/block_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ventrask {

namespace {
// A buffer grown for one huge record is given back beyond this: at the next open, or when
// its owner says nothing views it any more.
constexpr std::size_t kKeptCapacity = 4 * BlockReader::kBlockSize;
}  // namespace

int openRegularFile(const std::filesystem::path& path, OpenResult& result) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result = errno == ENOENT || errno == ENOTDIR ? OpenResult::Missing : OpenResult::Unreadable;
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    result = OpenResult::NotRegular;
    return -1;
  }
  result = OpenResult::Opened;
  return fd;
}

BlockReader::~BlockReader() {
  close();
}

OpenResult BlockReader::open(const std::filesystem::path& file) {
  close();
  giveBackGrownBuffer();
  OpenResult result;
  fd_ = openRegularFile(file, result);
  if (fd_ >= 0) {
    struct stat status;
    if (fstat(fd_, &status) == 0) fileSize_ = static_cast<std::size_t>(status.st_size);
    atEnd_ = false;
  }
  return result;
}

void BlockReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  start_ = end_ = consumed_ = fileSize_ = 0;
  atEnd_ = true;
  readOk_ = true;
}

void BlockReader::giveBackGrownBuffer() {
  if (buffer_.capacity() > kKeptCapacity) std::vector<char>().swap(buffer_);
  start_ = end_ = 0;
}

bool BlockReader::refill() {
  if (atEnd_) return false;
  // Keep the unparsed bytes, at the front; grow when they fill more than half the buffer.
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    consumed_ += start_;
    end_ -= start_;
    start_ = 0;
  }
  std::size_t size = buffer_.size() < kBlockSize ? kBlockSize : buffer_.size();
  if (end_ + kBlockSize / 2 > size) size *= 2;
  if (size != buffer_.size()) buffer_.resize(size);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) readOk_ = false;
    atEnd_ = true;
    return false;
  }
}

bool BlockReader::exhausted() {
  while (start_ == end_)
    if (!refill()) return true;
  return buffer_[start_] == FieldScanner::kCtrlZ;
}

}  // namespace ventrask
