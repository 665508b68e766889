// AboutText: the rows of the about pages read from glu.txt at start-up (107 rows of layout
// code, point size and text, in a table of 200), and the layout-code helpers.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "data/block_reader.h"

namespace ventrask {

inline constexpr int kAboutRowsRead = 107;
inline constexpr int kAboutRowCapacity = 200;

struct AboutRow {
  std::string code;
  std::string size;
  std::string text;
};

class AboutText {
 public:
  AboutText() = default;
  AboutText(const AboutText&) = delete;
  AboutText& operator=(const AboutText&) = delete;

  // Reads rows 1..107; the file stays open, read-only, until the program ends.
  void read(const std::filesystem::path& file = "glu.txt");
  // 1..200; other rows read as empty.
  const AboutRow& row(int r) const;

 private:
  std::array<AboutRow, kAboutRowCapacity + 1> rows_{};
  BlockReader reader_;
};

// Layout of one about row.
struct AboutLayout {
  enum class Kind { Heading, Italic, Bold, Running };
  Kind kind = Kind::Running;
  int x = 0, y = 0;  // for Italic / Bold: the numbers of the code (drawn at x, y + 20)
  int points = 10;
};
AboutLayout aboutLayout(const AboutRow& row);

}  // namespace ventrask
