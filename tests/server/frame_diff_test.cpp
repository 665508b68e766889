// Changed rectangles between two frames: none for none, shrunk to the changed pixels, and
// every changed pixel covered however scattered.
#include <gtest/gtest.h>

#include <random>

#include "platform/server/frame_diff.h"

namespace ventrask {
namespace {

// Every differing pixel lies in some rectangle, and every rectangle lies in the frame.
void expectCovered(const Image& a, const Image& b, const std::vector<Rect>& rects) {
  for (const Rect& r : rects) {
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_GT(r.w, 0);
    EXPECT_GT(r.h, 0);
    EXPECT_LE(r.x + r.w, b.width());
    EXPECT_LE(r.y + r.h, b.height());
  }
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (!(a.at(x, y) == b.at(x, y))) {
        bool in = false;
        for (const Rect& r : rects) in = in || r.contains(x, y);
        ASSERT_TRUE(in) << "pixel " << x << "," << y << " changed but is not sent";
      }
}

TEST(FrameDiff, NoChangeSendsNothingAndANewFrameIsSentWhole) {
  Image a(kFrameWidth, kFrameHeight, kWhite);
  EXPECT_TRUE(changedRects(a, a).empty());
  EXPECT_EQ(changedRects(Image(), a), (std::vector<Rect>{{0, 0, kFrameWidth, kFrameHeight}}));
}

TEST(FrameDiff, ChangesShrinkToTheirPixels) {
  Image a(kFrameWidth, kFrameHeight, kWhite), b = a;
  b.set(1599, 813, kRed);
  EXPECT_EQ(changedRects(a, b), (std::vector<Rect>{{1599, 813, 1, 1}}));
  Image c = a;
  c.fill({100, 40, 80, 100}, kBlue);  // across tile borders: one rectangle
  EXPECT_EQ(changedRects(a, c), (std::vector<Rect>{{100, 40, 80, 100}}));
  Image d = a;
  d.set(10, 10, kRed);
  d.set(1000, 700, kRed);
  auto rects = changedRects(a, d);
  EXPECT_EQ(rects.size(), 2u);
  expectCovered(a, d, rects);
}

TEST(FrameDiff, ScatteredChangesAreAllCovered) {
  std::mt19937 random(7);
  Image a(kFrameWidth, kFrameHeight, kWhite);
  for (int round = 0; round < 4; ++round) {
    Image b = a;
    int n = round == 3 ? 2000 : 20 * (round + 1);
    for (int i = 0; i < n; ++i)
      b.set(int(random() % kFrameWidth), int(random() % kFrameHeight), Rgb{1, 2, 3});
    auto rects = changedRects(a, b);
    EXPECT_LE(rects.size(), 48u);
    expectCovered(a, b, rects);
  }
}

}  // namespace
}  // namespace ventrask
