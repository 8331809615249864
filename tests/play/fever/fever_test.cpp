// Fever in the real game scene: what the gauge collects and when a fever starts, what a fever does
// to the hole, the ball, the circle, the particles and the HUD gauge, the warning, the end, the
// cooldown, a death during a fever, and a reset in the middle of one.
#include "play/fever/fever.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "engine/render/animation.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "game/levels/level_meta.h"
#include "play/attraction/gravity_well.h"
#include "play/hole/black_hole.h"
#include "play/triggers/black_hole_animation_killer.h"
#include "play/triggers/black_hole_destroyer.h"
#include "support/game_scene.h"
#include "ui/hud/fever_gauge.h"

namespace zarn {
namespace {

class FeverScene : public test::GameScene {
 protected:
  /// Starts `level` on an empty track (not even the level number), its finish far enough for a
  /// whole fever, and taps so the run is playing.
  void Play(int level) {
    Boot(level);
    TheLevel().ResetLevelToReplay(LevelMeta{level, {}});
    Frames(1);
    TheLevel().FinishLine->SetPosition({0, 0.003f, 60});
    TheLevel().Pieces.back()->Destroy();  // the level number's dots: nothing on the track to swallow
    Tap();
    ASSERT_EQ(Game().GameState(), State::Playing);
  }
  BlackHole& Hole() { return *TheLevel().BlackHoleRef; }
  Fever& TheFever() { return *Hole().FeverRef; }
  /// The size the destroyer reports for a pool bit of this kind at this scale.
  Vec3 SizeOf(const char* kind, float scale = 1) {
    Node* bit = ObjectPool::Instance()->Spawn(kind, {0, 0.5f, 30}, Quat::Identity(), nullptr);
    EXPECT_NE(bit, nullptr) << kind;
    if (!bit) return {};
    bit->SetLocalScale(Vec3::One() * scale);
    const Vec3 s = BlackHoleDestroyer::ReportedScale(*bit->GetComponent<Collider>());
    bit->SetLocalScale(Vec3::One());  // the pool hands bits back as they were left
    ObjectPool::Instance()->Despawn(bit);
    return s;
  }
  /// What the game applies at its events point for each object the hole swallowed while playing.
  void Swallow(Vec3 size, int count) {
    for (int i = 0; i < count; ++i) TheFever().OnObjectDestroyed(size);
  }
  SpriteRenderer& Circle() { return *TheFever().FeverCircle; }
  FeverGauge& Gauge() { return *engine->FindObjectOfType<FeverGauge>(); }
  /// A kinematic bit in the ball's way, with the hole moved to the side so it is not pulled in.
  void BitInTheBallsWay() {
    Node& hole = Hole().GetNode();
    hole.SetPosition({0.45f, hole.Position().y, hole.Position().z});
    const Vec3 at = TheLevel().ProtectBallRef->GetNode().Position();
    Node* piece = engine->CreateNode("AnimatedPiece");
    Node* bit =
        ObjectPool::Instance()->Spawn("Cube07", {at.x, 0.035f, at.z + 0.15f}, Quat::Identity(), piece);
    bit->SetLayer(9);
    auto* body = bit->GetComponent<Rigidbody>();
    body->SetKinematic(true);
    body->SetDetectCollisions(true);
  }
};

TEST_F(FeverScene, TheWeightOfASwallowedObjectFollowsItsWorldSize) {
  Play(2);
  struct Case {
    const char* kind;
    float scale;
    int weight;
  };
  for (const Case& c : {Case{"Cube03", 1, 1}, Case{"Cube05", 1, 1}, Case{"Cube07", 1, 1},
                        Case{"Sphere07", 1, 1}, Case{"Gem", 1, 1}, Case{"Cube10", 1, 2}, Case{"Cube07", 2, 3},
                        Case{"Cube10", 1.6f, 4}, Case{"Sphere07", 2, 2}}) {
    SCOPED_TRACE(std::string(c.kind) + " x" + std::to_string(c.scale));
    EXPECT_EQ(Fever::GetScaleBucket(SizeOf(c.kind, c.scale)), c.weight);
  }
  // A real swallow reaches the gauge by the same measure.
  const Vec3 at = Hole().GetNode().Position();
  Node* bit = ObjectPool::Instance()->Spawn("Cube10", at + Vec3{0, 0.06f, 0}, Quat::Identity(), nullptr);
  bit->SetLayer(9);
  // Placed as a piece places its bits: a bit the pool hands back again was parked without collisions.
  bit->GetComponent<Rigidbody>()->SetDetectCollisions(true);
  bit->GetComponent<Rigidbody>()->SetKinematic(false);
  bit->GetComponent<Rigidbody>()->WakeUp();
  ASSERT_TRUE(RunUntil([&] { return TheFever().SwallowedCount() == 1; }, 2));
  EXPECT_NEAR(TheFever().CurrentCount(), 2, 0.2) << "weight 2 less a few frames of drain";
}

TEST_F(FeverScene, TheGaugeStartsAFeverExactlyWhenItsLevelsThresholdIsReached) {
  struct Case {
    int level;
    const char* kind;
    float scale;
    int swallowed;
    bool fever;
  };
  const Case cases[] = {
      {0, "Cube05", 1, 2000, false},   {1, "Cube10", 1.6f, 2000, false},  // first levels: never
      {2, "Cube05", 1, 149, false},    {2, "Cube05", 1, 150, true},       // 150 at level 2
      {2, "Cube10", 1, 75, true},      {6, "Cube10", 1, 74, false},       // weight 2 counts twice
      {7, "Cube07", 1, 199, false},    {8, "Cube07", 1, 200, true},       // 200 on 7-8
      {11, "Cube07", 2, 83, false},    {11, "Cube07", 2, 84, true},       // weight 3: 250
      {14, "Cube10", 1.6f, 75, true},  {20, "Cube10", 1.6f, 99, false},   // weight 4: 300, 400
      {21, "Cube10", 1.6f, 125, true}, {40, "Cube05", 1, 499, false},     // 500 from 21 on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " " + c.kind + " x" + std::to_string(c.swallowed));
    Play(c.level);
    Swallow(SizeOf(c.kind, c.scale), c.swallowed);
    EXPECT_EQ(TheFever().IsInFever(), c.fever);
    if (!c.fever && c.level >= 2) {
      EXPECT_NEAR(Gauge().FillImg->FillAmount(), TheFever().CurrentCount() / TheFever().EnterCount(), 1e-6);
    }
  }
  for (int bonus : {-1, -4}) EXPECT_EQ(Fever::CalculateEnterCount(bonus), Fever::NeverEnterCount);
}

TEST_F(FeverScene, TheGaugeDrainsWhileNothingIsSwallowedAndBothImagesShowIt) {
  Play(2);
  Swallow(SizeOf("Cube05"), 30);
  EXPECT_NEAR(Gauge().FillImg->FillAmount(), 30.0 / 150, 1e-6);
  Seconds(2);
  const float expected = 30 - 2 * TheFever().FeverDecrementAmount;
  EXPECT_NEAR(TheFever().CurrentCount(), expected, 0.15);
  EXPECT_NEAR(Gauge().FillImg->FillAmount(), expected / 150, 0.002);
  EXPECT_EQ(Gauge().FillImg->FillAmount(), Gauge().FillImg2->FillAmount());
  // The second image sweeps around a ring of the UI atlas (with no sprite it would fill a square).
  ASSERT_TRUE(Gauge().FillImg2->GetSprite());
  EXPECT_EQ(Gauge().FillImg2->GetSprite()->Name(), "fever_ring");
  EXPECT_EQ(Gauge().FillImg2->Method, FillMethod::Radial360);
  Seconds(30 / TheFever().FeverDecrementAmount);
  EXPECT_LE(TheFever().CurrentCount(), 0) << "drained out";
  EXPECT_GT(TheFever().CurrentCount(), -TheFever().FeverDecrementAmount / 30) << "by one last step at most";
  EXPECT_EQ(Gauge().FillImg->FillAmount(), 0);
}

TEST_F(FeverScene, AFeverGrowsTheHoleShowsItsEffectsWarnsEndsAndCoolsDown) {
  Play(2);
  Fever& f = TheFever();
  GravityWell& well = *Hole().Attractor;
  ASSERT_EQ(f.FeverSeconds, 6);
  ASSERT_FLOAT_EQ(f.FeverStopWarningSeconds, 1.6f);
  EXPECT_FALSE(Circle().GetNode().ActiveSelf());
  EXPECT_FALSE(f.MainParticle->GetNode().ActiveSelf());
  Swallow(SizeOf("Cube05"), 150);
  ASSERT_TRUE(f.IsInFever());
  EXPECT_FLOAT_EQ(well.WorkingMaxRange(), well.FeverMaxRange);
  EXPECT_FLOAT_EQ(Hole().AnimKiller->GetNode().GetComponent<SphereCollider>()->Radius(),
                  Hole().FeverAnimKillerRadius);
  EXPECT_TRUE(Circle().GetNode().ActiveInHierarchy());
  EXPECT_TRUE(f.MainParticle->IsEmitting());
  Seconds(0.9);
  // The HUD makes the moment plain: a banner, a gauge in the fever colour draining over the fever.
  FeverGauge& gauge = Gauge();
  ASSERT_TRUE(gauge.Banner && gauge.Tint);
  EXPECT_TRUE(gauge.Banner->GetNode().ActiveInHierarchy());
  EXPECT_TRUE(gauge.Tint->GetNode().ActiveInHierarchy());
  EXPECT_NEAR(gauge.FillImg->FillAmount(), 1 - 0.9 / 6, 0.01);
  EXPECT_EQ(gauge.FillImg->GetColor(), gauge.FeverColor);
  EXPECT_NEAR(Hole().GetNode().LocalScale().x, BlackHole::FeverScale, 0.01);
  EXPECT_NEAR(Circle().GetColor().a, 1, 1e-4) << "faded in";
  EXPECT_GT(f.MainParticle->ParticleCount(), 0);
  Swallow(SizeOf("Cube05"), 40);
  EXPECT_EQ(f.CurrentCount(), 0) << "nothing collects during a fever";

  // The warning starts 1.6 s before the end: the ball and the circle blink.
  Seconds(4.4 - 0.9 - 0.1);
  EXPECT_FALSE(gauge.Banner->GetNode().ActiveInHierarchy()) << "the banner is a moment, not a fixture";
  EXPECT_NEAR(gauge.FillImg->FillAmount(), 1 - 4.3 / 6, 0.01);
  EXPECT_FALSE(TheLevel().ProtectBallRef->FeverWarningRunning());
  Seconds(0.2);
  EXPECT_TRUE(TheLevel().ProtectBallRef->FeverWarningRunning());
  std::vector<float> alphas;
  for (int i = 0; i < 8; ++i) {
    alphas.push_back(Circle().GetColor().a);
    Seconds(0.2);
  }
  EXPECT_EQ(alphas.front(), 1) << "each half-blink is 0.2 s; sampled 0.1 s into each half";
  int flips = 0;
  for (size_t i = 1; i < alphas.size(); ++i) flips += alphas[i] != alphas[i - 1];
  EXPECT_EQ(flips, 7);
  // The end at 6 s (now 6.1 s in): back to normal, cooling down.
  EXPECT_FALSE(f.IsInFever());
  EXPECT_TRUE(f.IsInCooldown());
  EXPECT_FLOAT_EQ(well.WorkingMaxRange(), well.MaxRange);
  EXPECT_FALSE(TheLevel().ProtectBallRef->FeverWarningRunning());
  EXPECT_FALSE(gauge.Tint->GetNode().ActiveInHierarchy());
  EXPECT_NE(gauge.FillImg->GetColor(), gauge.FeverColor) << "the gauge's own colour again";
  EXPECT_EQ(gauge.FillImg->FillAmount(), 0);
  Swallow(SizeOf("Cube05"), 10);
  EXPECT_EQ(f.CurrentCount(), 0) << "the cooldown collects nothing";
  Seconds(0.5);
  EXPECT_NEAR(Hole().GetNode().LocalScale().x, BlackHole::NormalScale, 0.01);
  EXPECT_FALSE(Circle().GetNode().ActiveSelf()) << "faded out, then hidden";
  EXPECT_FALSE(f.MainParticle->IsEmitting());
  Seconds(0.5);
  EXPECT_FALSE(f.IsInCooldown()) << "1 s after the end";
  EXPECT_FALSE(f.MainParticle->GetNode().ActiveSelf());
  Swallow(SizeOf("Cube05"), 10);
  EXPECT_EQ(f.CurrentCount(), 10);
}

TEST_F(FeverScene, ABitTouchingTheBallDuringAFeverDoesNotEndTheRunButOneAfterItDoes) {
  Play(3);
  Swallow(SizeOf("Cube05"), 150);
  ASSERT_TRUE(TheFever().IsInFever());
  BitInTheBallsWay();
  Seconds(1.5);
  EXPECT_EQ(Game().GameState(), State::Playing);
  ASSERT_TRUE(RunUntil([&] { return !TheFever().IsInFever(); }, 6));
  BitInTheBallsWay();
  EXPECT_TRUE(RunUntil([&] { return Game().GameState() == State::Dead; }, 3));
  EXPECT_FALSE(TheFever().IsInFever());
}

TEST_F(FeverScene, AReplayResetDuringAFeverEndsItAtOnceEmptiesTheGaugeAndCancelsItsTimers) {
  Play(2);
  Swallow(SizeOf("Cube05"), 150);
  ASSERT_TRUE(TheFever().IsInFever());
  Seconds(1);
  TheLevel().ResetLevelToReplay(std::nullopt);
  Frames(2);
  EXPECT_FALSE(TheFever().IsInFever());
  EXPECT_EQ(TheFever().CurrentCount(), 0);
  EXPECT_EQ(Gauge().FillImg->FillAmount(), 0);
  Seconds(1.1);
  Tap();
  ASSERT_EQ(Game().GameState(), State::Playing);
  // A second fever started now must last its full 6 s: the first one's timers are gone.
  Swallow(SizeOf("Cube05"), 150);
  ASSERT_TRUE(TheFever().IsInFever());
  Seconds(5.5);
  EXPECT_TRUE(TheFever().IsInFever());
  EXPECT_TRUE(TheLevel().ProtectBallRef->FeverWarningRunning());
  Seconds(0.6);
  EXPECT_FALSE(TheFever().IsInFever());
  EXPECT_EQ(TheFever().FeverCount(), 2);
}

TEST_F(FeverScene, TheHoleTurnsAndItsAnimationIsHandedToTheSkins) {
  Play(0);
  Animation* anim = Hole().HoleAnimation.Get();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->IsPlaying("Black_Hole_Turn"));
  const Quat before = anim->GetNode().LocalRotation();
  Seconds(0.5);
  EXPECT_LT(std::abs(QuatDot(before, anim->GetNode().LocalRotation())), 0.9999f) << "it turned";
}

}  // namespace
}  // namespace zarn
