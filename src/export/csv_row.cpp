#include "export/csv_row.h"

#include "display/windows1252_utf8.h"

namespace ventrask {

void CsvWriter::separate() {
  if (!first_) out_ += ',';
  first_ = false;
}

namespace {

bool needsQuotes(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A NUL byte cannot stand in a text file that other programs read: it becomes U+FFFD, the
// replacement character.
std::string withoutNul(std::string utf8) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  for (std::size_t at = utf8.find('\0'); at != std::string::npos; at = utf8.find('\0', at)) {
    utf8.replace(at, 1, kReplacement);
    at += kReplacement.size();
  }
  return utf8;
}

}  // namespace

void CsvWriter::field(std::string_view utf8) {
  separate();
  for (char c : utf8) {
    if (needsQuotes(c)) {
      appendQuoted(out_, utf8);
      return;
    }
  }
  out_ += utf8;
}

void CsvWriter::windows1252Field(std::string_view bytes) {
  bool quote = false;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') {
      field(withoutNul(windows1252ToUtf8(bytes)));
      return;
    }
    quote |= needsQuotes(c);
  }
  // ASCII is the same in both.
  separate();
  if (quote) {
    appendQuoted(out_, bytes);
  } else {
    out_ += bytes;
  }
}

void CsvWriter::endRow() {
  out_ += "\r\n";
  first_ = true;
}

}  // namespace ventrask
