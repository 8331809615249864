// The browser's render-scale budget: where it starts on each kind of screen, how it gives way under
// long frames and how it comes back without see-sawing.
#include "platform/web/render_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zarn {
namespace {

// Feeds `windows` whole windows of frames `ms` apart (a window ends after kWindow frames or kWindowMs);
// returns the scale after them.
float Feed(RenderScale& r, double ms, int windows) {
  const int frames =
      std::min<int>(RenderScale::kWindow, static_cast<int>(std::ceil(RenderScale::kWindowMs / ms)));
  for (int i = 0; i < windows * frames; ++i) r.AddFrame(ms);
  return r.Scale();
}

TEST(RenderScaleTest, StartsAtTheDeviceRatioCappedAtTwo) {
  const struct { float ratio, scale; } cases[] = {{1, 1}, {1.5f, 1.5f}, {2, 2}, {3, 2}, {0.5f, 0.5f}, {0, 1}};
  for (const auto& c : cases) {
    RenderScale r;
    r.SetDeviceRatio(c.ratio);
    EXPECT_EQ(r.Scale(), c.scale) << "ratio " << c.ratio;
  }
}

TEST(RenderScaleTest, LongFramesLowerItStepByStepDownToOne) {
  RenderScale r;
  r.SetDeviceRatio(3);
  // Each change is followed by a window that is not judged.
  EXPECT_EQ(Feed(r, 40, 1), 1.75f);
  EXPECT_EQ(Feed(r, 40, 1), 1.75f);
  EXPECT_EQ(Feed(r, 40, 1), 1.5f);
  EXPECT_EQ(Feed(r, 40, 20), 1.0f);
  // A desktop at ratio 1 has nothing to give.
  RenderScale desktop;
  desktop.SetDeviceRatio(1);
  EXPECT_EQ(Feed(desktop, 40, 10), 1.0f);
}

TEST(RenderScaleTest, QuickFramesRaiseItOnlyAfterAWhileAndNeverAboveTheCeiling) {
  RenderScale r;
  r.SetDeviceRatio(3);
  Feed(r, 40, 2);
  ASSERT_EQ(r.Scale(), 1.75f);
  // One quick window short of the wait; then a slow one lowers it and starts the wait again.
  EXPECT_EQ(Feed(r, 16.7, RenderScale::kQuickWindowsToRaise - 1), 1.75f);
  EXPECT_EQ(Feed(r, 25, 1), 1.5f);
  Feed(r, 16.7, 1);  // not judged: the resize's window
  EXPECT_EQ(Feed(r, 16.7, RenderScale::kQuickWindowsToRaise - 1), 1.5f);
  EXPECT_EQ(Feed(r, 16.7, 1), 1.75f);
  EXPECT_EQ(Feed(r, 16.7, 100), 2.0f);
}

TEST(RenderScaleTest, PausesDoNotCountAsSlowAndANewRatioStartsAgain) {
  RenderScale r;
  r.SetDeviceRatio(2);
  // One frame after a hidden tab among quick ones: counted as at most 100 ms, the window stays quick.
  r.AddFrame(60000);
  for (int i = 1; i < RenderScale::kWindow; ++i) r.AddFrame(15);
  EXPECT_EQ(r.Scale(), 2.0f);
  Feed(r, 40, 4);
  ASSERT_LT(r.Scale(), 2.0f);
  r.SetDeviceRatio(2);  // a resize on the same screen keeps what was learnt
  EXPECT_LT(r.Scale(), 2.0f);
  r.SetDeviceRatio(1.5f);
  EXPECT_EQ(r.Scale(), 1.5f);
}

}  // namespace
}  // namespace zarn
