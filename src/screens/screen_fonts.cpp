// The fonts the screens, the menu and the panels' title bars draw with: the fixed ones of
// each screen, and the about pages' sizes as glu.txt gives them (a few, of ordinary size),
// each in the styles the about screen uses for them.
#include <algorithm>

#include "data/about_text.h"
#include "screens/screens.h"

namespace ventrask {

std::vector<FontSpec> screenFonts(const AboutText& about) {
  std::vector<FontSpec> fonts = {
      {"MS Sans Serif", 8, kBold},  // title bars
      {"MS Sans Serif", 8, 0},      // a new panel's font
      {"arial", 8, kBold},
      {"arial", 8, kBold | kUnderline},
      {"arial", 10, kBold},
      {"arial", 12, kBold},
      {"arial", 12, kBold | kItalic},
      {"arial", 12, kItalic},
      {"arial", 14, kBold},
      {"arial", 14, kBold | kItalic},
      {"arial", 16, kBold},
      {"arial", 18, kBold},
      {"arial", 20, kBold},
      {"arial", 24, kBold},
      {"arial", 26, kBold},
      {"calibri", 8, kBold | kItalic},
      {"calibri", 10, kBold},
      {"calibri", 12, kBold | kUnderline},
      {"calibri", 14, kBold},
  };
  // The about pages' sizes come from glu.txt: only a few sizes of the ordinary range are
  // taken, so that a file of odd sizes cannot make start-up load fonts without bound (such a
  // size is simply found when its page is first shown).
  constexpr int kMinAboutPoints = 6, kMaxAboutPoints = 26;
  constexpr std::size_t kMaxAboutSizes = 6;
  std::vector<int> sizes;
  for (int r = 1; r <= kAboutRowsRead; ++r) {
    const int points = aboutLayout(about.row(r)).points;
    if (points >= kMinAboutPoints && points <= kMaxAboutPoints) sizes.push_back(points);
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  if (sizes.size() > kMaxAboutSizes) sizes.resize(kMaxAboutSizes);
  for (int points : sizes)
    for (int style : {int(kBold), int(kItalic), kBold | kItalic})
      if (std::find(fonts.begin(), fonts.end(), FontSpec{"arial", points, style}) == fonts.end())
        fonts.push_back({"arial", points, style});
  return fonts;
}

}  // namespace ventrask
