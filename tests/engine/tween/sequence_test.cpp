/*
 * Checks how sequences place nested tweens, pauses and callbacks on one timeline, and how that
 * timeline loops, reverses, completes and dies. Tests build a sequence, advance a real engine in
 * exact frames and compare values at times worked out by hand. Callbacks write to a shared
 * journal, some with the game time, which shows both order and moment. The closing test covers the
 * calls a sequence or its children turn down once they are started or nested.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"
#include "support/recorder.h"

namespace zarn {
namespace {

using test::Journal;

// A binary fraction of a second, so frame times add up without error and the exact comparisons
// below can hold.
constexpr double kFrame = 1.0 / 64;
void Advance(Engine& e, double seconds) {
  test::RunFrames(e, static_cast<int>(seconds / kFrame + 0.5), kFrame);
}

struct SequenceTest : ::testing::Test {
  Engine engine;
  Journal j;
  // Tracks a value; -1 until the tween first writes it.
  Tween Linear(float& out, float seconds) {
    out = -1;
    // The setter keeps a reference to out, so the variable must live as long as the tween can
    // still run.
    return Tweens::Value(0, 1, seconds, [&out](float v) { out = v; }).SetEase(Ease::Linear);
  }
  std::function<void()> Note(const char* what) {
    // Time is read when the callback fires, not when it is built. Only the pointer to the text is
    // kept, so callers pass string literals.
    return [this, what] {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%s %.3f", what, Time::GameTime());
      j.push_back(buf);
    };
  }
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsLayOutTheTimeline) {
  float a, b, c, d;
  Tween seq = Tweens::Sequence()
                  .Append(Linear(a, 1))        // 0 .. 1
                  .Join(Linear(b, 0.5f))       // 0 .. 0.5
                  .Append(Linear(c, 1))        // 1 .. 2
                  .Insert(0.5f, Linear(d, 1))  // 0.5 .. 1.5
                  .AppendInterval(0.5f)        // ends at 2.5
                  .AppendCallback(Note("end"));
  EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
  // At 0.25 s: a is a quarter through its second, and b is halfway through its half second.
  Advance(engine, 0.25);
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_EQ(c, -1);  // not reached: its start is not even read yet
  EXPECT_EQ(d, -1);
  // At 0.75 s: d began at 0.5, so it stands at 0.25, while b is finished and keeps its end value.
  Advance(engine, 0.5);
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_FLOAT_EQ(d, 0.25f);
  Advance(engine, 0.75);
  EXPECT_EQ(a, 1);
  EXPECT_FLOAT_EQ(c, 0.5f);
  EXPECT_EQ(d, 1);
  // At 2.25 s the clock is inside the trailing interval: the tweens are done, but the callback at
  // 2.5 must not have fired.
  Advance(engine, 0.75);
  EXPECT_EQ(c, 1);
  EXPECT_TRUE(j.empty());
  Advance(engine, 0.25);
  EXPECT_EQ(j, Journal{"end 2.500"});
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, CallbacksFireOnceWhenReachedAndPrependIntervalShiftsEverything) {
  float v;
  Tweens::Sequence()
      .AppendCallback(Note("start"))
      .Append(Linear(v, 0.5f))
      .InsertCallback(0.25f, Note("quarter"))
      .PrependInterval(0.5f)
      .AppendCallback(Note("end"))
      .OnComplete(Note("complete"));
  Advance(engine, 0.25);
  EXPECT_EQ(v, -1);
  Advance(engine, 2);
  // The prepended 0.5 s moves what was already placed, so the callback inserted at 0.25 fires at
  // 0.75. The last callback and the completion share a time, and the callback comes first.
  EXPECT_EQ(j, (Journal{"start 0.500", "quarter 0.750", "end 1.000", "complete 1.000"}));
  EXPECT_EQ(v, 1);
}

TEST_F(SequenceTest, ChainedMovesStartWhereThePreviousEndedAndRestartLoopsRewind) {
  Node* hand = engine.CreateNode("hand");
  Tweens::Sequence()
      .Append(Tweens::MoveX(hand, -1, 0.5f).SetEase(Ease::Linear))
      .Append(Tweens::MoveX(hand, 1, 1).SetEase(Ease::Linear))
      .Append(Tweens::MoveX(hand, 0, 0.5f).SetEase(Ease::Linear))
      .SetLoops(-1);
  // These are steps, not absolute times: the samples fall at 0.5, 1, 1.5, 2, 2.25 and 3.25 s. The
  // last is 1.25 s into the second loop, so the middle move is at -1 + 0.75 * 2 = 0.5.
  const double at[] = {0.5, 0.5, 0.5, 0.5, 0.25, 1};
  const float x[] = {-1, 0, 1, 0, -0.5f, 0.5f};
  for (int i = 0; i < 6; ++i) {
    Advance(engine, at[i]);
    EXPECT_NEAR(hand->Position().x, x[i], 1e-5f) << i;
  }
}

TEST_F(SequenceTest, YoyoSequencePlaysBackwardsAndEndsWhereItStarted) {
  Node* n = engine.CreateNode("n");
  Tween seq = Tweens::Sequence()
                  .Append(Tweens::LocalMove(n, {4, 0, 0}, 1).SetEase(Ease::Linear))
                  .Append(Tweens::Scale(n, 2, 1).SetEase(Ease::Linear))
                  .SetLoops(2, LoopType::Yoyo);
  // The backward pass began at 2 s, so 2.5 s mirrors 1.5 s: the scale is halfway and the move
  // still sits at its end.
  Advance(engine, 2.5);  // on the way back: the scale unwinds first
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1.5f);
  EXPECT_EQ(n->LocalPosition().x, 4);
  Advance(engine, 1);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1);
  EXPECT_FLOAT_EQ(n->LocalPosition().x, 2);
  Advance(engine, 1);
  EXPECT_EQ(n->LocalPosition(), Vec3::Zero());
  EXPECT_EQ(n->LocalScale(), Vec3::One());
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, EndlessBlinkOfInstantStepsUntilItsTargetIsKilled) {
  int circle = 0;
  Color colour{0, 0, 1, 0.5f};
  auto get = [&colour] { return colour; };
  auto set = [&colour](Color c) { colour = c; };
  const Color on{1, 0, 0, 1}, off{1, 0, 0, 0};
  // Steps of zero length write their colour as soon as they are reached; the intervals alone give
  // the loop its 0.5 s.
  Tween blink = Tweens::Sequence()
                    .Append(Tweens::To(get, set, on, 0))
                    .AppendInterval(0.25f)
                    .Append(Tweens::To(get, set, off, 0))
                    .AppendInterval(0.25f)
                    .SetLoops(-1)
                    .SetTarget(&circle);
  // Samples at 0.125, 0.375, 0.625 s and so on fall in the middle of the intervals, away from the
  // switching moments.
  const float alpha[] = {1, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) {
    Advance(engine, i == 0 ? 0.125 : 0.25);
    EXPECT_EQ(colour.a, alpha[i]) << i;
  }
  // The target is only an address to match on. The sequence counts as one, without its nested
  // tweens.
  EXPECT_EQ(Tweens::Kill(&circle), 1);
  EXPECT_FALSE(blink.IsActive());
  // Without the kill the next quarter second would have switched the alpha to 0.
  Advance(engine, 0.25);
  EXPECT_EQ(colour.a, 1);
}

TEST_F(SequenceTest, KillWithCompletingRunsEverythingToTheEnd) {
  float a, b;
  Tween seq = Tweens::Sequence()
                  .Append(Linear(a, 1))
                  .AppendCallback([this] { j.push_back("middle"); })
                  .Append(Linear(b, 1))
                  .OnComplete([this] { j.push_back("complete"); });
  Advance(engine, 0.5);
  // Completing from 0.5 s still passes through what lies ahead: the middle callback fires and b,
  // not yet started, reaches its end.
  seq.Kill(true);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(j, (Journal{"middle", "complete"}));
}

TEST_F(SequenceTest, NestedSequencesAndDelaysInsideASequence) {
  float x, y;
  Tween inner = Tweens::Sequence().Append(Linear(x, 0.5f)).SetLoops(2);
  Tween outer = Tweens::Sequence().Append(Linear(y, 0.5f).SetDelay(0.25f)).Append(inner);
  // The delay counts toward the length: 0.25 + 0.5 for y, then two loops of 0.5 for inner, 1.75 in
  // total.
  EXPECT_FLOAT_EQ(outer.Duration(), 1.75f);
  Advance(engine, 0.5);
  EXPECT_FLOAT_EQ(y, 0.5f);
  // Inner starts at 0.75, so x is (1.125 - 0.75) / 0.5 = 0.75.
  Advance(engine, 0.625);  // 1.125: inner's first loop
  EXPECT_FLOAT_EQ(x, 0.75f);
  Advance(engine, 0.25);  // 1.375: its second loop
  EXPECT_FLOAT_EQ(x, 0.25f);
  Advance(engine, 0.5);
  EXPECT_EQ(x, 1);
  EXPECT_FALSE(outer.IsActive() || inner.IsActive());
}

TEST_F(SequenceTest, FromTweensMayJoinASequenceAndShowTheirFromValueAtOnce) {
  Node* card = engine.CreateNode("card");
  Tweens::Sequence().AppendInterval(0.5f).Append(Tweens::Scale(card, 0, 0.5f).From().SetEase(Ease::Linear));
  // The from value shows before any frame has run, although the tween's turn comes only after the
  // interval; the card stays at zero until then.
  EXPECT_EQ(card->LocalScale(), Vec3::Zero());
  Advance(engine, 0.5);
  EXPECT_EQ(card->LocalScale(), Vec3::Zero());
  Advance(engine, 0.25);
  EXPECT_FLOAT_EQ(card->LocalScale().x, 0.5f);
  Advance(engine, 0.25);
  EXPECT_EQ(card->LocalScale(), Vec3::One());
}

TEST_F(SequenceTest, MisuseIsRefusedWithALogLine) {
  LogCapture log;
  Tween started = Tweens::Value(0, 1, 1, nullptr);
  // One frame starts the tween, after which it can no longer be nested.
  engine.Tick(kFrame);
  Tween seq = Tweens::Sequence().Append(started);
  EXPECT_TRUE(log.Contains("[Tween] Only a fresh tween"));
  Tween plain = Tweens::Value(0, 1, 1, nullptr);
  plain.Append(Tweens::Value(0, 1, 1, nullptr));
  EXPECT_TRUE(log.Contains("[Tween] Only a sequence takes nested tweens"));

  Tween nested = Tweens::Value(0, 1, 1, nullptr);
  // The sequence is still usable after the refused append. From here on the nested tween is
  // controlled through the sequence and not through its own handle.
  seq.Append(nested);
  nested.Kill();
  nested.SetLoops(3);
  EXPECT_TRUE(log.Contains("[Tween] Kill refused: the tween is inside a sequence"));
  EXPECT_TRUE(log.Contains("[Tween] SetLoops ignored"));
  EXPECT_TRUE(nested.IsActive());
  // One second is the nested tween alone: neither the refused tween nor the ignored loop count has
  // lengthened it.
  EXPECT_FLOAT_EQ(seq.Duration(), 1);

  engine.Tick(kFrame);
  seq.AppendCallback([] {});
  EXPECT_TRUE(log.Contains("[Tween] AppendCallback needs a sequence that has not started"));
  seq.Kill();
  EXPECT_FALSE(nested.IsActive());
}

}  // namespace
}  // namespace zarn
