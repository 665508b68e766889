// A finding of ventrask-check: a file, the physical line (1-based) where the thing found
// starts, and a message, printed as FILE:LINE: message. The kind groups findings of one
// sort, so that a file full of one fault lists a bounded number of them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ventrask {

struct Finding {
  int line = 0;
  std::string message;
  std::string kind;
};

// The findings of one file. Of each kind only the first kKeptOfOneKind are kept (100 to
// print, and the next, which says where the rest begin); the others are only counted, so a
// file full of one fault costs no memory for it.
class Findings {
 public:
  static constexpr std::size_t kShownOfOneKind = 100;
  static constexpr std::size_t kKeptOfOneKind = kShownOfOneKind + 1;

  void push_back(Finding finding) {
    ++total_;
    if (++counts_[finding.kind] <= static_cast<long>(kKeptOfOneKind)) kept_.push_back(std::move(finding));
  }
  // False once the kind has all the findings it keeps: then count() spares making one.
  bool keeps(const std::string& kind) const { return count(kind) < static_cast<long>(kKeptOfOneKind); }
  void count(const std::string& kind, long n) {
    counts_[kind] += n;
    total_ += n;
  }
  // How many of the kind were found, kept or not.
  long count(const std::string& kind) const {
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
  }
  long total() const { return total_; }

  std::size_t size() const { return kept_.size(); }
  bool empty() const { return kept_.empty(); }
  const Finding& operator[](std::size_t i) const { return kept_[i]; }
  std::vector<Finding>::iterator begin() { return kept_.begin(); }
  std::vector<Finding>::iterator end() { return kept_.end(); }
  std::vector<Finding>::const_iterator begin() const { return kept_.begin(); }
  std::vector<Finding>::const_iterator end() const { return kept_.end(); }

 private:
  std::vector<Finding> kept_;
  std::map<std::string, long> counts_;
  long total_ = 0;
};

}  // namespace ventrask
