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

// The frame last sent takes what changed from the damage it is given: the whole first
// frame, nothing for no damage, every damaged pixel covered (and nothing far from it),
// frame after frame, with the pixels that changed always inside.
TEST(FrameDiff, TheSentFrameSendsTheDamageItIsGiven) {
  std::mt19937 random(11);
  Image before;
  Image frame(kFrameWidth, kFrameHeight, kWhite);
  SentFrame sent;
  EXPECT_EQ(sent.changesTo(frame, {}), (std::vector<Rect>{{0, 0, kFrameWidth, kFrameHeight}}));
  before = frame;
  for (int round = 0; round < 12; ++round) {
    std::vector<Rect> damage;
    switch (round % 4) {
      case 0:
        break;  // unchanged
      case 1: {
        const int x = int(random() % kFrameWidth), y = int(random() % kFrameHeight);
        frame.set(x, y, Rgb{9, 8, 7});
        damage.push_back({x, y, 1, 1});
        break;
      }
      case 2: {
        const Rect r{int(random() % 1500), int(random() % 700), 90, 100};
        frame.fill(r, Rgb{uint8_t(round), 1, 2});
        damage.push_back(r);
        break;
      }
      case 3:
        for (int i = 0; i < 30 * round; ++i) {
          const int x = int(random() % kFrameWidth), y = int(random() % kFrameHeight);
          frame.set(x, y, Rgb{1, 2, uint8_t(i)});
          damage.push_back({x, y, 1, 1});
        }
        break;
    }
    std::vector<Rect> got = sent.changesTo(frame, damage);
    EXPECT_LE(got.size(), 48u) << "round " << round;
    expectCovered(before, frame, got);
    if (damage.size() == 1) {
      EXPECT_EQ(got, damage) << "round " << round;
    }
    if (damage.empty()) {
      EXPECT_TRUE(got.empty()) << "round " << round;
    }
    before = frame;
  }
  // Damage past the edges is clipped; the last, partial tiles count.
  frame.set(kFrameWidth - 1, kFrameHeight - 1, kRed);
  EXPECT_EQ(sent.changesTo(frame, {{kFrameWidth - 1, kFrameHeight - 1, 50, 50}}),
            (std::vector<Rect>{{kFrameWidth - 1, kFrameHeight - 1, 1, 1}}));
  // Overlapping damage across tile borders is one rectangle.
  EXPECT_EQ(sent.changesTo(frame, {{100, 40, 80, 100}, {120, 60, 10, 10}}),
            (std::vector<Rect>{{100, 40, 80, 100}}));
  // A new size: the whole frame, whatever the damage says.
  Image small(100, 50, kWhite);
  EXPECT_EQ(sent.changesTo(small, {{3, 4, 1, 1}}), (std::vector<Rect>{{0, 0, 100, 50}}));
  EXPECT_TRUE(sent.changesTo(small, {}).empty());
}

// A region that could not be sent comes again in the next update, though nothing changed
// there; the rest stays sent.
TEST(FrameDiff, AForgottenRegionIsSentAgain) {
  Image frame(100, 50, kWhite);
  SentFrame sent;
  sent.changesTo(frame, {});
  sent.forget({10, 5, 3, 2});
  EXPECT_EQ(sent.changesTo(frame, {}), (std::vector<Rect>{{10, 5, 3, 2}}));
  EXPECT_TRUE(sent.changesTo(frame, {}).empty());
  sent.forget({-5, -5, 500, 500});  // clipped to the frame
  EXPECT_EQ(sent.changesTo(frame, {}), (std::vector<Rect>{{0, 0, 100, 50}}));
}

}  // namespace
}  // namespace ventrask
