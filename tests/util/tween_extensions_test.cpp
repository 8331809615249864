/*
 * Checks that a wait tween delays a sequence for its length without moving a node, and that a
 * negative wait ends at once. Frames are stepped by hand at 1/64 s, which binary floating point
 * holds exactly, so a callback can be pinned to one frame.
 */
#include "util/tween_extensions.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "support/recorder.h"

namespace zarn {
namespace {

TEST(TweenExtensions, WaitPausesASequenceForItsLengthAndTouchesNothing) {
  Engine engine;
  Node* n = engine.CreateNode("n");
  int reached = 0;
  Tween wait = TweenExtensions::Wait(0.5f);
  EXPECT_FLOAT_EQ(wait.Duration(), 0.5f);
  Tweens::Sequence()
      .Append(wait)
      .AppendCallback([&reached] { ++reached; })
      .Append(TweenExtensions::Wait(0.25f));
  test::RunFrames(engine, 31);  // 31/64 s
  EXPECT_EQ(reached, 0);
  // Frame 32 reaches 32/64 = 0.5 s.
  test::RunFrames(engine, 1);
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(Tweens::IsTweening(n));
  EXPECT_EQ(n->LocalPosition(), Vec3::Zero());
  // Sixteen more frames cover the final 0.25 s wait.
  test::RunFrames(engine, 16);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(TweenExtensions, NegativeWaitIsLoggedAndEndsAtOnce) {
  Engine engine;
  LogCapture log;
  Tween wait = TweenExtensions::Wait(-1);
  EXPECT_TRUE(log.Contains("[TweenExtensions] Wait(-1.000000)"));
  engine.Tick(1.0 / 64);
  EXPECT_FALSE(wait.IsActive());
}

}  // namespace
}  // namespace zarn
