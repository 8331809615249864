/*
 * Checks when the delay, repeat and wait helpers call back, counted in frames that the tests run
 * by hand. A helper starts a routine on the host component and may call back before it returns;
 * after that, progress comes only from engine frames. Most tests record the game time of each call
 * and compare the list with exact values.
 */
#include "util/kovel_coroutine.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "support/recorder.h"

namespace zarn {
namespace {

// Frames of 1/8 s: exact in binary, so second boundaries land on frames.
constexpr double kFrame = 0.125;

struct KovelCoroutineTest : ::testing::Test {
  // Declared before the engine so that it is destroyed after it: routines still held by the engine
  // may refer to this list.
  std::vector<float> calls;  // game time of each call
  Engine engine;
  Component* host = engine.CreateNode("host")->AddComponent<test::Host>();
  KovelCoroutine::Action Record() {
    return [this] { calls.push_back(Time::GameTime()); };
  }
  // The division is cut to whole frames, so pass multiples of 0.125: 1.5 seconds are 12 frames.
  void Seconds(double s) { test::RunFrames(engine, static_cast<int>(s / kFrame), kFrame); }
};

TEST_F(KovelCoroutineTest, DelayOfZeroOrLessRunsBeforeTheCallReturns) {
  for (float delay : {0.0f, -1.0f}) {
    KovelCoroutine::RunDelayed(host, delay, Record());
    KovelCoroutine::RunDelayedRealtime(host, delay, Record());
  }
  // Two delays times two helpers, with no frame run in between.
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(KovelCoroutineTest, RepeatedCallsAtOnceThenOnePerIntervalAndEndsOneIntervalAfterTheLast) {
  RoutineHandle h = KovelCoroutine::RunRepeated(host, 0, 1, Record(), 5);
  EXPECT_EQ(calls.size(), 1u);
  Seconds(4);
  EXPECT_EQ(calls, (std::vector<float>{0, 1, 2, 3, 4}));
  // The fifth call came at 4 s, but the routine still waits out the interval after it and ends at
  // 5 s.
  EXPECT_TRUE(engine.Routines().IsRunning(h));
  Seconds(1);
  EXPECT_FALSE(engine.Routines().IsRunning(h));
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(KovelCoroutineTest, RepeatCountOfZeroOnlyWaitsTheStartDelay) {
  RoutineHandle h = KovelCoroutine::RunRepeated(host, 2, 1, Record(), 0);
  Seconds(1);
  EXPECT_TRUE(engine.Routines().IsRunning(h));
  Seconds(1);
  EXPECT_FALSE(engine.Routines().IsRunning(h));
  EXPECT_TRUE(calls.empty());
}

TEST_F(KovelCoroutineTest, CountedRepeatWithoutIntervalRunsBackToBack) {
  for (float interval : {0.0f, -1.0f}) {
    calls.clear();
    KovelCoroutine::RunRepeated(host, 0, interval, Record(), 3);
    EXPECT_EQ(calls.size(), 3u) << "interval " << interval;
  }
}

TEST_F(KovelCoroutineTest, EndlessRepeatWithoutIntervalRunsOncePerFrame) {
  KovelCoroutine::RunRepeated(host, 0, 0, Record());
  test::RunFrames(engine, 10, kFrame);
  // One call at once and one in each of the 10 frames. Without a count, a repeat that didn't wait
  // for the next frame would never return.
  EXPECT_EQ(calls.size(), 11u);
}

TEST_F(KovelCoroutineTest, RealtimeHelpersKeepPaceInSlowMotionScaledOnesStretch) {
  Time::SetTimeScale(0.25f);
  int scaled = 0, real = 0;
  KovelCoroutine::RunRepeated(
      host, 0, 1, [&] { ++scaled; }, 10);
  KovelCoroutine::RunRepeatedRealtime(
      host, 0, 1, [&] { ++real; }, 10);
  // At scale 0.25 these are 1 second of game time: the scaled helper calls at 0 and 1, the
  // real-time one at 0, 1, 2, 3 and 4.
  Seconds(4);  // real seconds
  EXPECT_EQ(real, 5);
  EXPECT_EQ(scaled, 2);
}

TEST_F(KovelCoroutineTest, StoppingBetweenRepetitionsPreventsTheRest) {
  RoutineHandle h = KovelCoroutine::RunRepeated(host, 0, 1, Record(), 5);
  Seconds(1.5);
  host->StopRoutine(h);
  Seconds(5);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(KovelCoroutineTest, CoroutineRepeatsWaitForEachNestedRoutineAndPauseAfterIt) {
  std::vector<float> starts;
  auto work = [&]() -> Routine {
    starts.push_back(Time::GameTime());
    co_await WaitForSeconds(0.5f);
  };
  // The first start is at 0.25; half a second of work and a pause of 1 then put 1.5 between
  // starts, giving 1.75 and 3.25.
  KovelCoroutine::RunRepeatedCoroutine(host, 0.25f, 1, work, 3);
  Seconds(5);
  // A fixed pause after each repetition's half-second of work, not a fixed rate.
  EXPECT_EQ(starts, (std::vector<float>{0.25f, 1.75f, 3.25f}));
}

TEST_F(KovelCoroutineTest, FrameStepAndAsyncHelpersWaitForTheirEvent) {
  std::vector<std::string> order;
  auto op = std::make_shared<AsyncOperation>();
  KovelCoroutine::RunNextFrame(host, [&] { order.push_back("next frame"); });
  KovelCoroutine::RunNextFrame(host, [&]() -> Routine {
    order.push_back("next frame routine");
    co_return;
  });
  KovelCoroutine::RunAtTheEndOfTheFrame(host, [&]() -> Routine {
    order.push_back("end of frame");
    co_return;
  });
  KovelCoroutine::RunNextFixedFrame(host, [&] { order.push_back("physics step"); });
  KovelCoroutine::AfterAsyncOperation(host, op, [&] { order.push_back("async"); });
  EXPECT_TRUE(order.empty());
  // One frame serves all but the async helper, in the engine's order and not that of registration:
  // the physics step was asked for after the others, yet comes first.
  engine.Tick(0.02);
  EXPECT_EQ(order,
            (std::vector<std::string>{"physics step", "next frame", "next frame routine", "end of frame"}));
  op->Finish();
  engine.Tick(0.02);
  EXPECT_EQ(order.back(), "async");
}

}  // namespace
}  // namespace zarn
