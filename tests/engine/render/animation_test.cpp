/*
 * Drives Animation and Animator on a small two-node tree and checks sampled poses, playback flags
 * and log text. Clips come mostly from one builder whose tracks rise linearly from zero, so an
 * expected pose is the elapsed share of the clip times its end value. The Animation tests step
 * time by calling Advance themselves, while the Animator tests go through engine.Tick, which runs
 * the state machine and the clips together. The Animator fixture extends the Animation one and
 * must have its clips, states and transitions in place before its first tick.
 */
#include "engine/render/animation.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"

namespace zarn {
namespace {

// Two keys, zero at time 0 and `to` at `length`, so a 2 s clip to 20 passes 10 after 1 s. With the
// default path the track drives the node that holds the Animation; "Ring" makes it drive that
// child.
std::shared_ptr<AnimationClip> Clip(const char* name, AnimWrap wrap, AnimProperty prop, float length, Vec4 to,
                                    const char* path = "") {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->wrap = wrap;
  c->AddTrack(path, prop, {{0, {0, 0, 0, 0}}, {length, to}});
  return c;
}

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node = engine.CreateNode("Hole");
    child = engine.CreateNode("Ring", node);
    anim = node->AddComponent<Animation>();
  }
  Engine engine;
  Node* node;
  Node* child;
  Animation* anim;
};

TEST_F(AnimationTest, ClipsSampleByWrapMode) {
  struct Case {
    AnimWrap wrap;
    float at;
    float x;
    bool playing;
  };
  const Case cases[] = {
      {AnimWrap::Loop, 2.5f, 5, true},    // a quarter into the second loop
      {AnimWrap::Once, 3, 20, false},     // holds the last key and stops
      {AnimWrap::PingPong, 3, 10, true},  // halfway back
      {AnimWrap::ClampForever, 5, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.wrap));
    Animation* a = engine.CreateNode("N")->AddComponent<Animation>();
    a->AddClip(Clip("Move", c.wrap, AnimProperty::Position, 2, {20, 0, 0, 0}));
    a->Play("Move");
    // Ten steps rather than one, so the wrap or the end falls in mid-run: the Once case moves 0.3
    // s a step, passes 2 s on the seventh and must still hold 20 after the last three.
    for (int i = 0; i < 10; ++i) a->Advance(c.at / 10);
    EXPECT_NEAR(a->GetNode().LocalPosition().x, c.x, 1e-3);
    EXPECT_EQ(a->IsPlaying(), c.playing);
  }
}

TEST_F(AnimationTest, SpeedIsPerClipAndRotationTurnsPastAFullCircleOnAChild) {
  // Keys at 0 and 360 degrees are the same orientation, so the quarter turn only shows if the
  // angles are interpolated before they become a rotation.
  anim->AddClip(Clip("Black_Hole_Turn", AnimWrap::Loop, AnimProperty::Rotation, 2, {0, 360, 0, 0}, "Ring"));
  anim->AddClip(Clip("Other", AnimWrap::Loop, AnimProperty::Scale, 1, {2, 2, 2, 0}));
  anim->SetSpeed("Black_Hole_Turn", 2);
  EXPECT_FLOAT_EQ(anim->GetSpeed("Other"), 1);
  anim->Play("Black_Hole_Turn");
  anim->Advance(0.25f);  // at speed 2: 0.5 s of a 2 s turn
  EXPECT_NEAR(child->LocalEulerAngles().y, 90, 1e-2);
  EXPECT_EQ(node->LocalRotation(), Quat::Identity()) << "the track drives the child only";
}

TEST_F(AnimationTest, ColourTracksTintTheRenderer) {
  auto* sprite = node->AddComponent<SpriteRenderer>();
  auto c = std::make_shared<AnimationClip>();
  c->name = "Blink";
  c->wrap = AnimWrap::Once;
  // Built by hand because Clip starts from all zeros and this fade has to start at opaque white.
  c->AddTrack("", AnimProperty::Color, {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}});
  anim->AddClip(c);
  anim->Play("Blink");
  anim->Advance(0.5f);
  EXPECT_FLOAT_EQ(sprite->GetColor().a, 0.5f);
}

TEST_F(AnimationTest, UnknownClipIsLoggedAndChangesNothing) {
  LogCapture log;
  EXPECT_FALSE(anim->Play("Nope"));
  EXPECT_TRUE(log.Contains("[Animation] Hole: no clip named 'Nope'"));
  EXPECT_FALSE(anim->IsPlaying());
}

class AnimatorTest : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    anim->AddClip(Clip("idle", AnimWrap::Loop, AnimProperty::Position, 1, {0, 1, 0, 0}));
    anim->AddClip(Clip("run", AnimWrap::Loop, AnimProperty::Position, 1, {0, 0, 1, 0}));
    anim->AddClip(Clip("win", AnimWrap::Once, AnimProperty::Position, 1, {1, 0, 0, 0}));
    animator = node->AddComponent<Animator>();
    animator->AddState({"Idle", "idle", 1, ""});
    animator->AddState({"Run", "run", 1.5f, ""});
    animator->AddState({"Win", "win", 1, "Idle"});
    animator->AddTransition({"Idle", "Run", "StartRunning"});
    animator->AddTransition({"", "Idle", "StartIdle"});
    animator->AddTransition({"Run", "Win", "StartWin"});
    engine.Tick(1.0 / 60);  // Start enters the first state
  }
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggersMoveBetweenStatesAndWaitForAMatchingTransition) {
  EXPECT_EQ(animator->CurrentState(), "Idle");
  EXPECT_TRUE(anim->IsPlaying("idle"));
  static const int kWin = Animator::StringToHash("StartWin");
  animator->SetTrigger(kWin);  // no transition from Idle: stays set
  engine.Tick(1.0 / 60);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  // StartWin is pending too, yet the next tick must end in Run: one transition per tick, with Win
  // reached on the tick after.
  animator->SetTrigger("StartRunning");
  engine.Tick(1.0 / 60);
  EXPECT_EQ(animator->CurrentState(), "Run");
  EXPECT_FLOAT_EQ(anim->GetSpeed("run"), 1.5f);
  engine.Tick(1.0 / 60);
  EXPECT_EQ(animator->CurrentState(), "Win") << "the trigger set earlier fires once its transition applies";
}

TEST_F(AnimatorTest, NextStateFollowsAFinishedClipAndPlayJumps) {
  EXPECT_TRUE(animator->Play("Win"));
  // 70 ticks are about 1.17 s, past the end of the 1 s Once clip, so the follow-up state named in
  // SetUp, Idle, takes over.
  for (int i = 0; i < 70; ++i) engine.Tick(1.0 / 60);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  EXPECT_TRUE(animator->Play(Animator::StringToHash("Run")));
  EXPECT_TRUE(animator->IsInState(Animator::StringToHash("Run")));
  LogCapture log;
  EXPECT_FALSE(animator->Play("Fly"));
  EXPECT_TRUE(log.Contains("no state named 'Fly'"));
}

TEST_F(AnimatorTest, DisablingFreezesThePoseAndEnablingResumes) {
  animator->Play("Run");
  // Run plays at 1.5, so the two enabled quarter-second ticks cover 0.75 s of a 1 s loop; a wrap
  // to zero would break the final comparison.
  engine.Tick(0.25);
  float z = node->LocalPosition().z;
  animator->SetEnabled(false);
  engine.Tick(0.25);
  EXPECT_FLOAT_EQ(node->LocalPosition().z, z);
  animator->SetEnabled(true);
  engine.Tick(0.25);
  EXPECT_GT(node->LocalPosition().z, z);
}

}  // namespace
}  // namespace zarn
