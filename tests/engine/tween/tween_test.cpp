/*
 * Checks the life of single tweens: easing, delays, loops, pausing, killing, callbacks and the
 * handles that outlive them. The fixture owns an engine, a float that tweens write and a journal
 * for callback order. Tests create a tween, advance exact frames and compare the value with one
 * worked out by hand, and tables of cases cover loop types and the two ways to kill. The final
 * tests shut an engine down with tweens still in it, and then use handles when no engine remains.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/tween/animation_curve.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "support/recorder.h"

namespace zarn {
namespace {

using test::Journal;

// Frames of 1/64 s: binary fractions, so times add up exactly.
constexpr double kFrame = 1.0 / 64;
// Rounds to whole frames, so a requested time should be a multiple of 1/64 s.
void Advance(Engine& e, double seconds) {
  test::RunFrames(e, static_cast<int>(seconds / kFrame + 0.5), kFrame);
}

struct TweenTest : ::testing::Test {
  Engine engine;
  float value = 0;
  Journal j;
  Tween Linear(float from, float to, float seconds) {
    // Writes into the fixture, so two tweens made here and running together would overwrite each
    // other's value.
    return Tweens::Value(from, to, seconds, [this](float v) { value = v; }).SetEase(Ease::Linear);
  }
};

TEST_F(TweenTest, RunsWithNothingButAnEngineAndEndsExactlyAtItsEnd) {
  Tween t = Linear(0, 10, 1).OnComplete([this] { j.push_back("complete"); });
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
  Advance(engine, 0.5);
  EXPECT_FLOAT_EQ(value, 5);
  EXPECT_TRUE(t.IsPlaying());
  Advance(engine, 0.75);
  // An exact comparison: 1.25 s have passed for a 1 s tween, and the value must stop at 10 and not
  // overshoot.
  EXPECT_EQ(value, 10);
  EXPECT_EQ(j, Journal{"complete"});
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  Tweens::Value(0, 1, 1, [this](float v) { value = v; });
  Advance(engine, 0.5);
  // 1 - (1 - 0.5)^2 = 0.75, where a linear ease would give 0.5.
  EXPECT_FLOAT_EQ(value, 0.75f);
}

TEST_F(TweenTest, CurveAndFunctionEasesShapeTheProgress) {
  float curved = 0, cubed = 0;
  // The curve runs over its own time span, here 0..2.
  Tweens::Value(0, 1, 1, [&curved](float v) { curved = v; }).SetEase(AnimationCurve::EaseInOut(0, 0, 2, 1));
  Tweens::Value(0, 1, 1, [&cubed](float v) { cubed = v; }).SetEase([](float t) { return t * t * t; });
  Advance(engine, 0.25);
  // A quarter of the tween maps to time 0.5 on the curve's 0..2 span, where 3 * 0.25^2 - 2 *
  // 0.25^3 = 0.15625.
  EXPECT_FLOAT_EQ(curved, 0.15625f);
  EXPECT_FLOAT_EQ(cubed, 1.0f / 64);
  Advance(engine, 0.25);
  EXPECT_FLOAT_EQ(curved, 0.5f);
}

// Components that read the tweened value before and after the tween phase of each frame.
struct Reader : Component {
  ZARN_COMPONENT(Reader)
 public:
  // Both pointers must be set before the first frame, because the two methods use them without a
  // check.
  const float* value = nullptr;
  Journal* journal = nullptr;
  void Update() override { journal->push_back("update " + std::to_string(*value)); }
  void LateUpdate() override { journal->push_back("late " + std::to_string(*value)); }
};

TEST_F(TweenTest, TweensRunAfterUpdateAndBeforeLateUpdate) {
  auto* reader = engine.CreateNode("reader")->AddComponent<Reader>();
  reader->value = &value;
  reader->journal = &j;
  Linear(0, 1, 0.5f);
  engine.Tick(0.25);
  engine.Tick(0.25);
  // In each frame Update sees the value from the frame before, and LateUpdate the one just
  // written.
  EXPECT_EQ(j, (Journal{"update 0.000000", "late 0.500000", "update 0.500000", "late 1.000000"}));
}

TEST_F(TweenTest, CompleteJumpsToTheEndOnce) {
  int completions = 0;
  Tween t = Linear(0, 10, 1).SetDelay(1).OnComplete([&completions] { ++completions; });
  // Called while the delay is still running: completing skips the delay as well as the tween. The
  // second call and the later frames must not report completion again.
  t.Complete();
  EXPECT_EQ(value, 10);
  t.Complete();
  Advance(engine, 2);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(t.IsActive());
}

struct LoopCase {
  LoopType type;
  int loops;
  // Seconds advanced in total; each loop lasts 1 s, so the whole part is also the number of loops
  // passed.
  double at;
  float expected;
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValueAfterSomeLoops) {
  const LoopCase& c = GetParam();
  int steps = 0;
  Linear(0, 10, 1).SetLoops(c.loops, c.type).OnStepComplete([&steps] { ++steps; });
  Advance(engine, c.at);
  EXPECT_FLOAT_EQ(value, c.expected);
  // Finished loops are the whole seconds, capped by the loop count: 5 s with 3 loops gives 3
  // steps, while an endless tween at 2.5 s gives 2.
  EXPECT_EQ(steps, c.loops > 0 ? std::min(static_cast<int>(c.at), c.loops) : static_cast<int>(c.at));
}

// At 1.25 s the second loop is a quarter through: restart gives 2.5, yoyo runs back to 7.5, and
// incremental adds the first loop's 10 to reach 12.5.
INSTANTIATE_TEST_SUITE_P(
    Types, TweenLoops,
    ::testing::Values(LoopCase{LoopType::Restart, 3, 1.25, 2.5}, LoopCase{LoopType::Yoyo, 3, 1.25, 7.5},
                      LoopCase{LoopType::Incremental, 3, 1.25, 12.5}, LoopCase{LoopType::Restart, 3, 1.5, 5},
                      LoopCase{LoopType::Incremental, -1, 2.5, 25},
                      // Ends: restart stops at the end, yoyo with even loops at
                      // the start, incremental after all its increments.
                      LoopCase{LoopType::Restart, 2, 5, 10}, LoopCase{LoopType::Yoyo, 2, 5, 0},
                      LoopCase{LoopType::Yoyo, 4, 5, 0}, LoopCase{LoopType::Incremental, 3, 5, 30}));

TEST_F(TweenTest, EndlessLoopsNeverCompleteAndIgnoreComplete) {
  Tween t = Linear(0, 1, 0.25f).SetLoops(-1, LoopType::Yoyo).OnComplete([this] { j.push_back("complete"); });
  Advance(engine, 100);
  // An endless tween has no end to jump to, so Complete leaves it playing. Kill(true) does stop
  // it, but without calling OnComplete.
  t.Complete();
  EXPECT_TRUE(t.IsPlaying());
  t.Kill(true);
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(j.empty());
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  float x = 1;
  Tweens::To([&x] { return x; }, [&x](float v) { x = v; }, 3.0f, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  Advance(engine, 0.25);
  EXPECT_EQ(x, 1);  // untouched during the delay
  x = 2;            // someone else moves it meanwhile
  // The tween has run for 0.5 s after its delay, halfway from the 2 set meanwhile to 3. A start
  // read at creation would have given 2 here.
  Advance(engine, 0.25 + 0.5);
  EXPECT_FLOAT_EQ(x, 2.5f);
}

struct KillCase {
  bool complete;
  float value;
  Journal journal;
};

class TweenKill : public TweenTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(TweenKill, StopsWhereItIsOrJumpsToTheEnd) {
  Tween t = Linear(0, 10, 1).OnComplete([this] { j.push_back("complete"); }).OnKill([this] {
    j.push_back("kill");
  });
  Advance(engine, 0.25);
  t.Kill(GetParam().complete);
  EXPECT_FALSE(t.IsActive());
  // Running on after the kill shows that the value stays put and that no further callback arrives.
  Advance(engine, 1);
  EXPECT_FLOAT_EQ(value, GetParam().value);
  EXPECT_EQ(j, GetParam().journal);
}

// Killed at a quarter, the value stays at 2.5 and only the kill is noted. With completion it jumps
// to 10, and OnComplete is called before OnKill.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutCompleting, TweenKill,
                         ::testing::Values(KillCase{false, 2.5f, {"kill"}},
                                           KillCase{true, 10, {"complete", "kill"}}));

TEST_F(TweenTest, KillByTargetFindsRootTweensOfThatTargetOnly) {
  int owner = 0, other = 0;
  float a = 0, b = 0;
  // Targets are matched by address, so two plain ints serve as owners.
  Tween t1 = Tweens::Value(0, 1, 1, [&a](float v) { a = v; }).SetTarget(&owner);
  Tween t2 = Tweens::Value(0, 1, 1, nullptr).SetTarget(&owner);
  Tween t3 = Tweens::Value(0, 1, 1, [&b](float v) { b = v; }).SetTarget(&other);
  EXPECT_TRUE(Tweens::IsTweening(&owner));
  EXPECT_EQ(Tweens::Kill(&owner, true), 2);
  EXPECT_EQ(a, 1);  // completed
  EXPECT_FALSE(t1.IsActive() || t2.IsActive());
  EXPECT_FALSE(Tweens::IsTweening(&owner));
  EXPECT_TRUE(t3.IsActive());
  EXPECT_EQ(Tweens::Kill(&owner), 0);
}

TEST_F(TweenTest, RealtimeTweensAdvanceWhileTheTimeScaleIsZero) {
  float real = 0;
  Linear(0, 1, 1);
  Tweens::Value(0, 1, 1, [&real](float v) { real = v; })
      .SetEase(Ease::Linear)
      .SetUpdate(true)
      .SetDelay(0.25f);
  // From here game time stands still, and only the tween given SetUpdate(true) moves on.
  Time::SetTimeScale(0);
  Advance(engine, 0.75);
  EXPECT_EQ(value, 0);
  EXPECT_FLOAT_EQ(real, 0.5f);  // the delay ran in real time too
  Time::SetTimeScale(0.5f);
  Advance(engine, 0.5);
  // Half a second at half speed is 0.25 s of game time. The realtime tween ignores the scale and
  // covers its remaining half.
  EXPECT_FLOAT_EQ(value, 0.25f);
  EXPECT_FLOAT_EQ(real, 1);
}

TEST_F(TweenTest, PauseHoldsPlayResumesRestartReplaysFromTheStart) {
  // Without auto-kill the finished tween stays active, which Restart below depends on.
  Tween t = Linear(0, 10, 1).SetDelay(0.25f).SetAutoKill(false);
  Advance(engine, 0.5);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  Advance(engine, 1);
  // A quarter second of delay and a quarter of movement give 2.5, and the paused second adds
  // nothing.
  EXPECT_FLOAT_EQ(value, 2.5f);
  t.Play();
  Advance(engine, 1);
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(t.IsComplete());  // kept: auto-kill is off
  t.Restart();
  EXPECT_EQ(value, 0);
  Advance(engine, 0.5);  // the delay plays again
  EXPECT_FLOAT_EQ(value, 2.5f);
}

TEST_F(TweenTest, FromSetsTheGivenValueAtOnceAndPlaysBackAfterItsDelay) {
  float x = 4;
  Tweens::To([&x] { return x; }, [&x](float v) { x = v; }, 1.0f, 1)
      .SetEase(Ease::Linear)
      .From()
      .SetDelay(0.25f);
  // From swaps the roles: the given 1 is written at once and becomes the start, and the 4 found in
  // x becomes the end.
  EXPECT_EQ(x, 1);
  Advance(engine, 0.5);
  // 0.25 s after the delay, x is 1 + 0.25 * 3 = 1.75.
  EXPECT_FLOAT_EQ(x, 1.75f);
  Advance(engine, 1);
  EXPECT_EQ(x, 4);
}

TEST_F(TweenTest, RelativeEndIsAnOffsetAndColoursFadeOnlyTheirAlpha) {
  Vec2 v{1, 1};
  Tweens::To([&v] { return v; }, [&v](Vec2 n) { v = n; }, Vec2{2, -1}, 1).SetRelative();
  Color c{0.2f, 0.4f, 0.6f, 1};
  Tweens::Fade([&c] { return c; }, [&c](Color n) { c = n; }, 0, 1).SetEase(Ease::Linear);
  Advance(engine, 0.5);
  c.r = 0.9f;  // channels other than alpha stay with their owner
  Advance(engine, 0.75);
  // The end is the start plus the offset: (1, 1) + (2, -1) = (3, 0).
  EXPECT_EQ(v, (Vec2{3, 0}));
  EXPECT_EQ(c, (Color{0.9f, 0.4f, 0.6f, 0}));
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
  Tween other = Linear(0, 1, 5);
  Tween self;
  int updates = 0;
  // The callback captures self by reference and first runs during a tick, when the assignment has
  // already happened, so it can end its own tween.
  self = Tweens::Value(0, 1, 1, nullptr).OnUpdate([&] {
    if (++updates == 2) {
      self.Kill();
      other.Kill();
      // Creates a tween while the tweens are being updated; it must still run to its end within
      // this same advance.
      Linear(5, 6, 0.25f).OnComplete([this] { j.push_back("replacement done"); });
    }
  });
  Advance(engine, 1);
  EXPECT_EQ(updates, 2);
  EXPECT_FALSE(self.IsActive() || other.IsActive());
  EXPECT_EQ(j, Journal{"replacement done"});
  // The last write comes from the replacement, which shows that the killed tween sharing this
  // value no longer writes to it.
  EXPECT_EQ(value, 6);
}

TEST_F(TweenTest, SlotsAreRecycledAndOldHandlesReadDead) {
  std::vector<Tween> first;
  for (int i = 0; i < 500; ++i) first.push_back(Tweens::Value(0, 1, 0.25f, nullptr));
  Advance(engine, 0.5);
  // Taken once the first batch has ended, so the second batch must fit into freed slots without
  // enlarging the pool.
  const size_t pool = TweenManager::Get().SlotCount();
  for (int i = 0; i < 500; ++i) Tweens::Value(0, 1, 0.25f, nullptr);
  EXPECT_EQ(TweenManager::Get().SlotCount(), pool);
  // The slots now hold other, running tweens, and the old handles must not mistake those for their
  // own.
  for (const Tween& t : first) EXPECT_FALSE(t.IsActive());
  Tween never;
  EXPECT_FALSE(never.IsActive());
  never.Kill();  // an empty handle is harmless
}

TEST_F(TweenTest, BadArgumentsAreLoggedAndDefaulted) {
  LogCapture log;
  Tween t = Tweens::Value(0, 1, -2, [this](float v) { value = v; }).SetDelay(std::nanf(""));
  EXPECT_TRUE(log.Contains("[Tween] Tweens::Value: duration must be finite"));
  EXPECT_TRUE(log.Contains("[Tween] Tween delay must be"));
  // With the length and delay replaced by zero, a single frame is enough to finish the tween.
  engine.Tick(kFrame);
  EXPECT_EQ(value, 1);  // zero length: straight to the end
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, EngineShutdownDropsTweensWithoutCallingThem) {
  {
    // A second engine inside the fixture's one: while it lives, new tweens belong to it, and they
    // go when the scope ends.
    Engine inner;
    Tweens::Value(0, 1, 1, nullptr).OnKill([this] { j.push_back("kill"); });
    Advance(inner, 0.25);
  }
  // Back on the outer engine, with a manager of its own.
  EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
  EXPECT_TRUE(j.empty());
}

// Uses no fixture, since the fixture's engine would still be alive after the scope closes.
TEST(TweenHandle, IsHarmlessOnceItsEngineIsGone) {
  Tween t;
  int target = 0;
  {
    Engine engine;
    t = Tweens::Value(0, 1, 1, nullptr).SetTarget(&target);
  }
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  t.SetEase(Ease::InBack).SetLoops(2);
  // With no engine left there are no tweens to find, so the static calls return zero.
  EXPECT_EQ(Tweens::Kill(&target), 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

}  // namespace
}  // namespace zarn
