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

// The pixel comparison's rectangles widened to whole runs of 8 pixels, as the hashes of the
// frame last sent see them.
std::vector<Rect> inRunsOf8(std::vector<Rect> rects, int width) {
  for (Rect& r : rects) {
    const int x0 = r.x / 8 * 8, x1 = std::min(width, (r.x + r.w + 7) / 8 * 8);
    r.x = x0;
    r.w = x1 - x0;
  }
  return rects;
}

// Kept as hashes, the frame last sent gives the rectangles the pixel comparison gives (to
// the 8 pixels of a run across), frame after frame: the whole first frame, nothing for no
// change, the changes shrunk.
TEST(FrameDiff, TheSentFrameAsHashesGivesWhatThePixelsGive) {
  std::mt19937 random(11);
  Image before;
  Image frame(kFrameWidth, kFrameHeight, kWhite);
  SentFrame sent;
  for (int round = 0; round < 12; ++round) {
    switch (round % 4) {
      case 0:
        break;  // unchanged
      case 1:
        frame.set(int(random() % kFrameWidth), int(random() % kFrameHeight), Rgb{9, 8, 7});
        break;
      case 2:
        frame.fill({int(random() % 1500), int(random() % 700), 90, 100}, Rgb{uint8_t(round), 1, 2});
        break;
      case 3:
        for (int i = 0; i < 30 * round; ++i)
          frame.set(int(random() % kFrameWidth), int(random() % kFrameHeight), Rgb{1, 2, uint8_t(i)});
        break;
    }
    std::vector<Rect> expected = inRunsOf8(changedRects(before, frame), kFrameWidth);
    std::vector<Rect> got = sent.changesTo(frame);
    EXPECT_EQ(got, expected) << "round " << round;
    expectCovered(before, frame, got);
    before = frame;
  }
  // The bottom row and right column of the last, partial tiles; then a new size.
  frame.set(kFrameWidth - 1, kFrameHeight - 1, kRed);
  frame.set(0, kFrameHeight - 1, kBlue);
  EXPECT_EQ(sent.changesTo(frame), inRunsOf8(changedRects(before, frame), kFrameWidth));
  Image small(100, 50, kWhite);
  EXPECT_EQ(sent.changesTo(small), (std::vector<Rect>{{0, 0, 100, 50}}));
  // A colour swap that keeps every row's and column's set of colours still shows.
  Image swapped = small;
  swapped.set(3, 4, kRed);
  swapped.set(20, 30, kRed);
  EXPECT_EQ(sent.changesTo(swapped), inRunsOf8(changedRects(small, swapped), 100));
  Image moved = small;
  moved.set(3, 30, kRed);
  moved.set(20, 4, kRed);
  EXPECT_EQ(sent.changesTo(moved), inRunsOf8(changedRects(swapped, moved), 100));
  // A frame whose width is no multiple of 8: the last run is cut at the edge.
  Image odd(45, 20, kWhite), oddChanged = odd;
  SentFrame fresh;
  fresh.changesTo(odd);
  oddChanged.set(44, 19, kRed);
  EXPECT_EQ(fresh.changesTo(oddChanged), (std::vector<Rect>{{40, 19, 5, 1}}));
}

// A region that could not be sent comes again in the next update, though its pixels did not
// change; the rest stays sent.
TEST(FrameDiff, AForgottenRegionIsSentAgain) {
  Image frame(100, 50, kWhite);
  SentFrame sent;
  sent.changesTo(frame);
  sent.forget({10, 5, 3, 2});
  EXPECT_EQ(sent.changesTo(frame), (std::vector<Rect>{{8, 5, 8, 2}}));
  EXPECT_TRUE(sent.changesTo(frame).empty());
  sent.forget({-5, -5, 500, 500});  // clipped to the frame
  EXPECT_EQ(sent.changesTo(frame), (std::vector<Rect>{{0, 0, 100, 50}}));
}

}  // namespace
}  // namespace ventrask
