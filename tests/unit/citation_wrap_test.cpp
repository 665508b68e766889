// The citation wrap: one line below 200 characters, two up to 400 (the first keeping 201),
// three beyond (200 and 200, then the rest), continuation lines after five blanks.
#include <gtest/gtest.h>

#include <string>

#include "domain/citation_text.h"

namespace ventrask {
namespace {

// A text of n characters whose every character tells its position (mod 10).
std::string textOf(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(CitationWrap, LineCountsAndLengths) {
  const struct {
    std::size_t length;
    std::vector<std::size_t> lines;
  } cases[] = {
      {0, {0}},
      {1, {1}},
      {199, {199}},
      {200, {200, 0}},
      {201, {201, 0}},
      {202, {201, 1}},
      {400, {201, 199}},
      {401, {200, 200, 1}},
      {600, {200, 200, 200}},
      {750, {200, 200, 350}},
  };
  for (const auto& c : cases) {
    const std::string text = textOf(c.length);
    const std::vector<CitationLine> lines = citationLines(text);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.length;
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text.size(), c.lines[i]) << c.length << " line " << i;
      EXPECT_EQ(lines[i].indented, i > 0);
      joined += lines[i].text;
    }
    EXPECT_EQ(joined, text) << "no character is lost or repeated";
  }
}

}  // namespace
}  // namespace ventrask
