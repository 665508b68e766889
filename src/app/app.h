// App: the main procedure's state, shared by every screen for the whole run: the display
// and input, the embedded tables, the about text, the line database reader with the one
// current LineRecord (a view, valid until the next read), the HitList and the
// AlleleSelection.
//
// One App is one session, and everything a session changes is reached through it: the core
// keeps no global mutable state (its only statics are constant tables, built once and
// thread-safely on first use), so any number of Apps, each with its own Display, Input and
// Fonts, run side by side in the threads of one process.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/about_text.h"
#include "data/line_database.h"
#include "data/reference_data.h"
#include "display/display.h"
#include "display/input.h"

namespace ventrask {

inline constexpr int kHitCapacity = 10000;

// Record positions (1-based, ascending) of the latest query. Reads outside 1..count are a
// fault of the caller: they return 0 and are counted, so tests can show none happen.
class HitList {
 public:
  int count() const { return count_; }
  int at(int i) const {
    if (i < 1 || i > count_) {
      ++outOfRange_;
      return 0;
    }
    return entries_[i];
  }
  // Starts a new query from the first entry.
  void clear() { count_ = 0; }
  // Appends; entries beyond the capacity are dropped. Returns false when dropped.
  bool add(int position) {
    if (count_ >= kHitCapacity) return false;
    entries_[++count_] = static_cast<std::int16_t>(position);
    return true;
  }
  long outOfRangeReads() const { return outOfRange_; }

 private:
  std::array<std::int16_t, kHitCapacity + 1> entries_{};
  int count_ = 0;
  mutable long outOfRange_ = 0;
};

// Six typed allele names, one per Locus (1..6), kept for the whole run.
using AlleleSelection = std::array<std::string, 7>;

// The alphabetic list's page count: the integer part of 8479 / 75.
inline constexpr int kAlphabeticPageCount = kRecordCount / 75;

struct App {
  App(Display& d, Input& i, const std::filesystem::path& dataDir)
      : display(d), input(i), console(d.console), dataDir(dataDir), db(dataDir / "kincs.csv") {}

  Display& display;
  Input& input;
  TextConsole& console;
  std::filesystem::path dataDir;

  ReferenceData refs;
  AboutText about;
  LineDatabase db;
  // What the last read of db gave, or a view of the copy a screen keeps while it shows it.
  LineRecord record;
  HitList hits;
  AlleleSelection selection;
  // Subunit texts of the current line (Glu-A1, Glu-B1, Glu-D1 at 1..3), left by the last
  // Payne-score calculation.
  std::array<std::string, 4> subunits;
};

}  // namespace ventrask
