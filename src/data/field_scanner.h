// FieldScanner: reads comma-separated fields from a byte buffer by the rules shared by
// kincs.csv and glu.txt. Blanks before a field are skipped; a field that starts with a
// double quote runs to the next quote (no escape); otherwise it runs to a comma or CR, with
// tabs and LFs dropped. After a field, blanks, tabs and LFs are passed over, then one comma
// or one CR (with a LF right after it) is consumed. Ctrl-Z outside quotes, like the end of
// the buffer, ends the data: every field from there on is empty. The scanner never reads
// outside [begin, end) and never allocates beyond the texts it fills.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ventrask {

class FieldScanner {
 public:
  static constexpr char kCtrlZ = 26;
  static constexpr std::size_t kNumberFieldMax = 255;

  FieldScanner() = default;
  FieldScanner(const char* begin, const char* end) : p_(begin), end_(end) {}

  // A text field into out (its capacity is reused).
  void readText(std::string& out) {
    out.clear();
    skipBlanks();
    if (exhausted()) return;
    if (*p_ == '"') {
      const char* start = ++p_;
      while (p_ < end_ && *p_ != '"') ++p_;
      out.assign(start, p_);
      if (p_ < end_) ++p_;  // the closing quote
      skipSeparator();
      return;
    }
    const char* start = p_;
    while (p_ < end_) {
      char c = *p_;
      if (c == ',' || c == '\r' || c == kCtrlZ) break;
      if (c == '\t' || c == '\n') {
        out.append(start, p_);
        start = ++p_;
        continue;
      }
      ++p_;
    }
    out.append(start, p_);
    skipSeparator();
  }

  // A numeric field: at most 255 bytes up to a comma, blank, CR or Ctrl-Z (tabs and LFs
  // dropped); the 256th byte begins the next field.
  std::string_view readNumberText() {
    skipBlanks();
    std::size_t n = 0;
    while (p_ < end_ && n < kNumberFieldMax) {
      char c = *p_;
      if (c == ',' || c == ' ' || c == '\r' || c == kCtrlZ) break;
      ++p_;
      if (c == '\t' || c == '\n') continue;
      number_[n++] = c;
    }
    skipSeparator();
    return std::string_view(number_, n);
  }

  // A numeric field of one to five plain digits, ended by a comma, blank, CR, Ctrl-Z or the
  // end of the data, is read and returned as its value; otherwise nothing is consumed.
  std::optional<int> readPlainDigits() {
    const char* q = p_;
    while (q < end_ && *q == ' ') ++q;
    int value = 0, digits = 0;
    for (; q < end_ && digits < 5 && static_cast<unsigned char>(*q - '0') < 10; ++q, ++digits)
      value = value * 10 + (*q - '0');
    if (digits == 0) return std::nullopt;
    if (q < end_ && *q != ',' && *q != ' ' && *q != '\r' && *q != kCtrlZ) return std::nullopt;
    p_ = q;
    skipSeparator();
    return value;
  }

  bool exhausted() const { return p_ >= end_ || *p_ == kCtrlZ; }
  const char* position() const { return p_; }

 private:
  void skipBlanks() {
    while (p_ < end_ && *p_ == ' ') ++p_;
  }

  void skipSeparator() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n')) ++p_;
    if (p_ >= end_) return;
    if (*p_ == ',') {
      ++p_;
    } else if (*p_ == '\r') {
      ++p_;
      if (p_ < end_ && *p_ == '\n') ++p_;
    }
  }

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  char number_[kNumberFieldMax];
};

}  // namespace ventrask
