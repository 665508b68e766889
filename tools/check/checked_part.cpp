#include "checked_part.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "data/block_reader.h"

namespace ventrask {
namespace {

// The rest of the last record's line is read for its shape at most this far.
constexpr std::size_t kLineRestLimit = 1 << 20;

// Counts line ends as an editor does (CR LF, CR, LF); a CR at the end of one block and a LF
// at the start of the next are one.
struct LineCounter {
  long long ends = 0;
  bool afterCr = false;
  bool open = false;  // bytes after the last line end
  void add(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        ++ends;
        open = false;
      } else {
        open = true;
      }
    }
  }
  long long lines() const { return ends + (open ? 1 : 0); }
};

}  // namespace

bool readCheckedPart(const std::filesystem::path& file, const RecordFields& fields,
                     CheckedPart& part, std::string& error) {
  part = CheckedPart();
  BlockReader reader;
  const OpenResult opened = reader.open(file);
  if (opened != OpenResult::Opened) {
    error = opened == OpenResult::NotRegular ? "not a regular file" : std::strerror(errno);
    return false;
  }
  part.fileSize = reader.fileSize();
  std::string text;
  for (int r = 0; r < fields.records && !reader.exhausted(); ++r) {
    const std::size_t before = reader.offset();
    reader.parse([&](FieldScanner& scanner) {
      for (int f = 0; f < fields.textFields; ++f) scanner.readText(text);
      for (int f = 0; f < fields.numberFields; ++f) scanner.readNumberText();
    });
    const std::size_t length = reader.offset() - before;
    part.bytes.append(reader.data() - length, length);
  }
  const bool more = !reader.exhausted();
  // A Ctrl-Z that ends the data early is kept, for the finding that says so.
  if (!more && reader.available() > 0) part.bytes += reader.data()[0];
  if (more) {
    part.tailStart = part.bytes.size();
    LineCounter lines;
    // The line the last record read ends on, whole, for its shape.
    const bool atLineStart =
        part.bytes.empty() || part.bytes.back() == '\r' || part.bytes.back() == '\n';
    lines.afterCr = !part.bytes.empty() && part.bytes.back() == '\r';
    bool lineEnded = atLineStart;
    while (!lineEnded && part.bytes.size() - *part.tailStart < kLineRestLimit) {
      if (reader.available() == 0 && !reader.refill()) break;
      const char* p = reader.data();
      std::size_t n = 0;
      while (n < reader.available() && p[n] != '\r' && p[n] != '\n') ++n;
      if (n < reader.available()) {
        ++n;  // the line end; a LF after a CR goes with it
        if (p[n - 1] == '\r' && (n < reader.available() || reader.refill()) && reader.data()[n] == '\n')
          ++n;
        lineEnded = true;
      }
      p = reader.data();
      part.bytes.append(p, n);
      lines.add(std::string_view(p, n));
      reader.skip(n);
    }
    do lines.add(std::string_view(reader.data(), reader.available()));
    while ((reader.skip(reader.available()), reader.refill()));
    part.linesNeverRead = lines.lines();
  }
  if (!reader.readOk()) {
    error = "a read failed";
    return false;
  }
  return true;
}

}  // namespace ventrask
