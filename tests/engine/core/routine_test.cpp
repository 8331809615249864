/*
 * Exercises routines, coroutines started on a component, through the engine's public calls. The
 * routines append to a journal or bump a counter at known points, and the tests advance the engine
 * by whole frames or chosen tick lengths and compare the result. Handles and the running count
 * then show whether stopped, finished or failed routines are gone. Starting runs the body up to
 * its first wait, so entries can appear before the first tick.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "support/recorder.h"

namespace zarn {
namespace {

using test::Host;
using test::Journal;

// The wait is passed in so that one body serves scaled and realtime waits. It waits after each
// entry, so two times 0.25 s give t0 at 0, t1 at 0.25 and end at 0.5. The journal is held by
// reference and must outlive the routine.
Routine Ticker(Journal& j, WaitAwaiter (*wait)(float), float seconds, int times) {
  for (int i = 0; i < times; ++i) {
    j.push_back("t" + std::to_string(i));
    co_await wait(seconds);
  }
  j.push_back("end");
}

struct RoutineTest : ::testing::Test {
  // Declared before the engine because members are destroyed in reverse order: a routine still
  // suspended when a test ends refers to this journal.
  Journal j;
  Engine engine;
  Host* host = engine.CreateNode("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitInsideTheCall) {
  RoutineHandle h = host->StartRoutine(Ticker(j, WaitForSeconds, 1, 2));
  EXPECT_EQ(j, Journal{"t0"});
  EXPECT_TRUE(engine.Routines().IsRunning(h));
}

TEST_F(RoutineTest, ScaledWaitsStretchUnderSlowMotionAndRealtimeWaitsKeepPace) {
  Journal real;
  Time::SetTimeScale(0.25f);
  host->StartRoutine(Ticker(j, WaitForSeconds, 1, 1));
  host->StartRoutine(Ticker(real, WaitForSecondsRealtime, 1, 1));
  test::RunFrames(engine, 64);  // one real second
  EXPECT_EQ(j, Journal{"t0"});
  EXPECT_EQ(real, (Journal{"t0", "end"}));
  test::RunFrames(engine, 3 * 64);  // four real seconds = one game second
  EXPECT_EQ(j, (Journal{"t0", "end"}));
}

TEST_F(RoutineTest, WaitsEndWhereTheFrameSaysTheyDo) {
  auto routine = [](Journal& j) -> Routine {
    // Read inside StartRoutine, before any tick, so the first tick is frame +1. The end-of-frame
    // wait begun in that tick also ends in it.
    uint64_t f0 = Time::FrameCount();
    co_await NextFrame();
    j.push_back("next frame +" + std::to_string(Time::FrameCount() - f0));
    co_await EndOfFrame();
    j.push_back("end of frame +" + std::to_string(Time::FrameCount() - f0));
    co_await NextPhysicsStep();
    j.push_back(std::string("physics step, in step: ") + (Time::InFixedStep() ? "yes" : "no"));
  };
  host->StartRoutine(routine(j));
  engine.Tick(0.001);  // no fixed step in this frame
  engine.Tick(0.02);
  Journal expected = {"next frame +1", "end of frame +1", "physics step, in step: yes"};
  EXPECT_EQ(j, expected);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
  auto child = [](Journal& j) -> Routine {
    j.push_back("child start");
    co_await WaitForSeconds(0.5f);
    j.push_back("child end");
  };
  // Captures child by reference. A coroutine lambda's captures live in the closure, not in the
  // coroutine, so both lambdas must stay alive while the parent runs.
  auto parent = [&](Journal& j) -> Routine {
    j.push_back("parent start");
    co_await child(j);
    j.push_back("parent after child");
    co_await child(j);
  };
  host->StartRoutine(parent(j));
  EXPECT_EQ(j, (Journal{"parent start", "child start"}));
  // 32 frames are the child's 0.5 s. In the frame where it ends the parent goes on and starts the
  // second child, with no frame lost between.
  test::RunFrames(engine, 32);
  EXPECT_EQ(j, (Journal{"parent start", "child start", "child end", "parent after child", "child start"}));
  test::RunFrames(engine, 32);
  EXPECT_EQ(j.back(), "child end");
  EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopByHandleAndByHostEndRoutines) {
  RoutineHandle a = host->StartRoutine(Ticker(j, WaitForSeconds, 0.25f, 100));
  Journal other;
  Host* second = engine.CreateNode("second")->AddComponent<Host>();
  second->StartRoutine(Ticker(other, WaitForSeconds, 0.25f, 100));
  host->StopRoutine(a);
  EXPECT_FALSE(engine.Routines().IsRunning(a));
  second->GetNode().SetActive(false);  // deactivating the host's node stops its routines
  test::RunFrames(engine, 64);
  EXPECT_EQ(j, Journal{"t0"});
  EXPECT_EQ(other, Journal{"t0"});
  EXPECT_EQ(engine.Routines().RunningCount(), 0u);

  // A destroyed host takes its routines with it.
  host->StartRoutine(Ticker(j, WaitForSeconds, 0.25f, 100));
  engine.Destroy(&host->GetNode());
  test::RunFrames(engine, 64);
  // One t0 from each of the two tickers on this host, both written inside StartRoutine; the
  // destruction comes before the second one's 0.25 s wait is over.
  EXPECT_EQ(j.size(), 2u);
  EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
  RoutineHandle self;
  auto routine = [&](Journal& j) -> Routine {
    // The body runs to its first wait inside StartRoutine, but self is assigned only when that
    // call returns. Without this wait the routine would stop a handle not yet set.
    co_await NextFrame();
    j.push_back("before stop");
    host->StopRoutine(self);
    co_await NextFrame();
    j.push_back("never");
  };
  self = host->StartRoutine(routine(j));
  test::RunFrames(engine, 4);
  EXPECT_EQ(j, Journal{"before stop"});
  EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
  LogCapture log;
  auto thrower = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("boom");
  };
  host->StartRoutine(thrower());
  // Already running when the other routine throws in the first frame; its two waits of 0.25 s end
  // within 32 of the 64 frames.
  host->StartRoutine(Ticker(j, WaitForSeconds, 0.25f, 2));
  test::RunFrames(engine, 64);
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_EQ(j, (Journal{"t0", "t1", "end"}));
}

TEST_F(RoutineTest, StartOnAnInactiveHostIsRefused) {
  LogCapture log;
  host->GetNode().SetActive(false);
  RoutineHandle h = host->StartRoutine(Ticker(j, WaitForSeconds, 1, 1));
  EXPECT_FALSE(h);
  // The coroutine is created before StartRoutine can refuse it, so this also shows that creating
  // one runs none of its body.
  EXPECT_TRUE(j.empty());
  EXPECT_TRUE(log.Contains("inactive"));
}

TEST_F(RoutineTest, AsyncAndPredicateWaits) {
  auto op = std::make_shared<AsyncOperation>();
  bool flag = false;
  auto routine = [](Journal& j, std::shared_ptr<AsyncOperation> op, bool& flag) -> Routine {
    co_await WaitFor(op);
    j.push_back("op done");
    co_await WaitUntil([&flag] { return flag; });
    j.push_back("flag set");
  };
  host->StartRoutine(routine(j, op, flag));
  test::RunFrames(engine, 3);
  EXPECT_TRUE(j.empty());
  op->Finish();
  test::RunFrames(engine, 1);
  EXPECT_EQ(j, Journal{"op done"});
  flag = true;
  test::RunFrames(engine, 1);
  EXPECT_EQ(j, (Journal{"op done", "flag set"}));
}

TEST_F(RoutineTest, ASegmentRoutineRunsOncePerStepWhileItsOwnerLivesEnabledOrNot) {
  // Has no end of its own, so it counts until it is stopped or its owner is destroyed. In this
  // segment NextFrame waits for the next fixed step: one run at the start plus five steps give 6,
  // five more give 11.
  auto perStep = [](int& steps) -> Routine {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  };
  int steps = 0, killed = 0;
  RoutineHandle h = host->StartRoutine(perStep(steps), Segment::PhysicsStep);
  Host* doomed = engine.CreateNode("doomed")->AddComponent<Host>();
  RoutineHandle d = doomed->StartRoutine(perStep(killed), Segment::PhysicsStep);
  EXPECT_EQ(steps, 1);
  engine.Tick(0.1);  // five fixed steps
  EXPECT_EQ(steps, 6);
  host->SetEnabled(false);
  host->GetNode().SetActive(false);
  engine.Tick(0.1);
  EXPECT_EQ(steps, 11) << "disabling the owner leaves a segment routine running";
  host->StopRoutine(h);
  engine.Destroy(&doomed->GetNode());
  engine.Tick(0.1);  // the destruction happens at the end of this frame
  const int killedAtDestruction = killed;
  engine.Tick(0.1);
  EXPECT_EQ(steps, 11);
  EXPECT_FALSE(host->IsRoutineRunning(h));
  EXPECT_EQ(killed, killedAtDestruction) << "the owner's destruction stops it";
  EXPECT_FALSE(engine.Routines().IsRunning(d));
  EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, HandlesOfRecycledEntriesStayDead) {
  RoutineHandle first = host->StartRoutine(Ticker(j, WaitForSeconds, 1, 1));
  host->StopRoutine(first);
  RoutineHandle second = host->StartRoutine(Ticker(j, WaitForSeconds, 1, 1));
  // The entry is reused, so the index alone cannot tell the two handles apart.
  EXPECT_EQ(first.index, second.index);
  EXPECT_FALSE(engine.Routines().IsRunning(first));
  host->StopRoutine(first);  // stale: must not stop the new one
  EXPECT_TRUE(engine.Routines().IsRunning(second));
}

}  // namespace
}  // namespace zarn
