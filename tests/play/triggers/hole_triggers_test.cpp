// The hole's and the ball's triggers in the real game scene: what lies over the opening drops
// through the ground and is swallowed, loose objects knock animated bits loose, and a bit touching
// the ball ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "game/levels/level_meta.h"
#include "game/wallet/player_manager.h"
#include "play/attraction/gravity_well.h"
#include "play/feedback/audio_manager.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"
#include "play/triggers/bit_stopper.h"
#include "play/triggers/black_hole_animation_killer.h"
#include "support/game_scene.h"

namespace zarn {
namespace {

// The two layers a bit passes through: Bit() puts it on 9, where the ground carries it, and over
// the opening it is switched to 10 and drops.
constexpr int kSurface = 9;
constexpr int kInHole = 10;

// Places single bits by hand on a cleared track and records requested sound effects, so a test can
// follow one object from the ground to the pool. The effect list is not cleared between boots, so
// a test that boots more than once must compare counts before and after.
class HoleTriggers : public test::GameScene {
 protected:
  /// The level with nothing but its number piece at the far end, so nothing meets the ball early.
  void BootClearTrack() {
    Boot(0);
    TheLevel().ResetLevelToReplay(LevelMeta{0, {}});
    Frames(1);
  }

  /// A bit from the pool resting on the ground at (x, z), as a piece would leave it.
  Node* Bit(const char* kind, Vec3 at, bool kinematic = false, Node* parent = nullptr) {
    Node* bit = ObjectPool::Instance()->Spawn(kind, at, Quat::Identity(), parent);
    EXPECT_NE(bit, nullptr) << kind;
    // A fatal ASSERT needs a function returning void, so a failed spawn is reported above and
    // handed on as null for the caller to check.
    if (!bit) return nullptr;
    bit->SetLayer(kSurface);
    auto* body = bit->GetComponent<Rigidbody>();
    // A swallowed bit goes back to the pool kinematic and with collisions off, so both are set
    // here in case the spawned bit is a reused one.
    body->SetKinematic(kinematic);
    body->SetDetectCollisions(true);
    if (!kinematic) body->WakeUp();
    return bit;
  }

  Node& Hole() { return TheLevel().BlackHoleRef->GetNode(); }
  Fever& HoleFever() { return *TheLevel().BlackHoleRef->FeverRef; }
  Node* PoolRoot() { return ObjectPool::Instance()->Root(); }
  Node* KilledRoot() { return TheLevel().KilledAnimRoot.Get(); }

  /// How many times `effect` was requested since the test started.
  int Requests(SFX effect) const {
    return static_cast<int>(std::count(_effects.begin(), _effects.end(), effect));
  }
  void BeforeScene() override {
    AudioManager::OnEffectRequested() = [this](SFX e) { _effects.push_back(e); };
  }

 private:
  std::vector<SFX> _effects;
};

TEST_F(HoleTriggers, AnObjectOverTheOpeningFallsThroughAndIsSwallowedOnce) {
  BootClearTrack();
  Tap();
  ASSERT_EQ(Game().GameState(), State::Playing);
  const Vec3 c = Hole().Position();
  // About 0.045 from the centre (the root of 0.04² + 0.02²), well inside the opening of 0.12,
  // while the second bit sits at 0.15.
  Node* over = Bit("Cube07", c + Vec3{0.04f, 0.035f, 0.02f});
  // Over the rim but more than half outside the opening (0.12): the player sees it miss.
  Node* beside = Bit("Cube07", c + Vec3{0.15f, 0.035f, 0});
  ASSERT_TRUE(over && beside);
  const int before = HoleFever().SwallowedCount();

  // Both states are passing ones, gone once the bit is back in the pool, so they are latched on
  // each poll instead of being read at the end.
  bool switched = false, belowGround = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        switched |= over->Layer() == kInHole;
        // Counts only while the bit is active: where the pool parks it must not pass for a fall.
        belowGround |= over->ActiveSelf() && over->Position().y < -0.05f;
        return !over->ActiveSelf();
      },
      2));
  EXPECT_TRUE(switched) << "taken off the ground's layer over the opening";
  EXPECT_TRUE(belowGround) << "fell through the ground before it was swallowed";
  EXPECT_EQ(over->Parent(), PoolRoot());
  auto* body = over->GetComponent<Rigidbody>();
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_FALSE(body->DetectCollisions());
  // Leaves time for a second trigger to count the same bit again, which the exact counts below
  // would show.
  Seconds(0.5);
  EXPECT_EQ(HoleFever().SwallowedCount(), before + 1) << "counted once";
  EXPECT_EQ(Requests(SFX::BitDestroy), 1) << "one break-up sound for the one swallowed bit";
  EXPECT_TRUE(beside->ActiveSelf()) << "a bit beside the opening is not swallowed";
  EXPECT_GT(beside->Position().y, 0.02f) << "and still rests on the ground";
}

TEST_F(HoleTriggers, AMarbleNearTheOpeningRollsInAndDropsWhetherTheHoleWaitsOrIsDragged) {
  struct Case {
    const char* name;
    Vec3 offset;  // the marble's start from the hole's centre
    Vec3 drag;    // the hole's own speed, units a second
  };
  // The first two marbles start about equally far away, 0.2 and 0.14 x √2 = 0.198, so they differ
  // in direction only. The dragged cases start farther out and rely on the hole's approach: at 0.6
  // units a second the last one closes its 0.4 in about 0.67 s, within the 2 s limit.
  const Case cases[] = {
      {"the hole waits beside it", {0.2f, 0, 0}, {}},
      {"the hole waits, the marble off to a diagonal", {-0.14f, 0, 0.14f}, {}},
      {"dragged straight at it", {0.35f, 0, 0}, {1.0f, 0, 0}},
      {"dragged past it with the marble a little aside", {0.4f, 0, 0.05f}, {1.0f, 0, 0}},
      {"dragged up the track at it", {0, 0, 0.4f}, {0, 0, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootClearTrack();
    Hole().SetPosition({-0.2f, 0, Hole().Position().z + 0.5f});  // room for the drag on either side
    Frames(1);
    Node* marble = Bit("Sphere07", Hole().Position() + c.offset + Vec3{0, 0.035f, 0});
    ASSERT_NE(marble, nullptr);
    const float start = c.offset.Magnitude();
    float farthest = 0, fastestUp = 0;
    bool dropped = false;
    ASSERT_TRUE(RunUntil(
        [&] {
          // Must come before the measurements, or the position of a marble already returned to the
          // pool would enter them.
          if (!marble->ActiveSelf()) return true;
          // The hole is moved by hand, one frame's share for each poll, so its speed is the stated
          // one as long as the predicate runs once a frame.
          Hole().SetPosition(Hole().Position() + c.drag * static_cast<float>(kFrame));
          const Vec3 d = marble->Position() - Hole().Position();
          // Horizontal distance only, and only until the marble leaves the ground's layer: drift
          // while it falls below the opening does not count as being thrown away.
          if (marble->Layer() == kSurface) farthest = std::max(farthest, std::hypot(d.x, d.z));
          fastestUp = std::max(fastestUp, marble->GetComponent<Rigidbody>()->Velocity().y);
          dropped |= marble->Position().y < -0.05f;
          return false;
        },
        2))
        << "swallowed";
    EXPECT_TRUE(dropped) << "fell through the opening";
    // For a start of 0.2 the marble may reach at most 0.22, which leaves room for a small wobble
    // but not for a push outwards.
    EXPECT_LT(farthest, start + 0.02f) << "drawn in, never thrown away from the hole";
    EXPECT_LT(fastestUp, 0.3f) << "never bounced off the ground";
  }
}

TEST_F(HoleTriggers, GemsAddTheirValueAndFeedFeverOnlyWhilePlaying) {
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "waiting to start");
    BootClearTrack();
    if (playing) Tap();
    PlayerManager& wallet = *Game().PlayerManagerRef;
    const int gems = wallet.CollectedGem();
    const int swallowed = HoleFever().SwallowedCount();
    // Taken anew in each pass, because requests from the first pass are still in the list during
    // the second.
    const int dings = Requests(SFX::GemDestroy), breaks = Requests(SFX::BitDestroy);
    Node* gem = Bit("Gem", Hole().Position() + Vec3{0, 0.045f, 0});
    ASSERT_NE(gem, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !gem->ActiveSelf(); }, 2));
    EXPECT_EQ(wallet.CollectedGem(), gems + 1);
    // The wallet grows by one gem in both passes, but the fever count moves only in the playing
    // one.
    EXPECT_EQ(HoleFever().SwallowedCount(), swallowed + (playing ? 1 : 0));
    EXPECT_EQ(Requests(SFX::GemDestroy), dings + 1);
    EXPECT_EQ(Requests(SFX::BitDestroy), breaks) << "a gem rings, it does not break up";
  }
}

TEST_F(HoleTriggers, ALooseObjectKnocksAnAnimatedBitLooseOnce) {
  BootClearTrack();
  Node* piece = engine->CreateNode("AnimatedPiece");
  Node* held = Bit("Cube05", {0.3f, 0.025f, 3}, /*kinematic=*/true, piece);
  // Starts dynamic, straight above the held bit at the same x and z, so gravity alone brings about
  // the contact.
  Node* falling = Bit("Cube05", {0.3f, 0.15f, 3});
  ASSERT_TRUE(held && falling);
  auto* stopper = held->GetComponent<BitStopper>();
  ASSERT_NE(stopper, nullptr) << "every bit template carries one";
  ASSERT_TRUE(RunUntil([&] { return held->Parent() == KilledRoot(); }, 1)) << "struck by a falling bit";
  EXPECT_FALSE(held->GetComponent<Rigidbody>()->IsKinematic());

  // Put back into its piece, the same bit is not knocked loose again until it is activated anew.
  Collision hit;
  hit.node = falling;
  hit.collider = falling->GetComponent<Collider>();
  held->SetParent(piece, true);
  // The stopper ignores a bit that is dynamic or already under the killed root. Restoring the
  // parent and the kinematic state rules out both, so only the once-per-activation rule can hold
  // the bit in place.
  held->GetComponent<Rigidbody>()->SetKinematic(true);
  stopper->OnCollisionEnter(hit);
  EXPECT_EQ(held->Parent(), piece);
  held->SetActive(false);
  held->SetActive(true);
  stopper->OnCollisionEnter(hit);
  EXPECT_EQ(held->Parent(), KilledRoot()) << "reactivated: armed again";
}

TEST_F(HoleTriggers, BitsThatAreNotHeldByTheirPieceStayPut) {
  BootClearTrack();
  Node* piece = engine->CreateNode("AnimatedPiece");
  Node* plain = engine->CreateNode("Plain");  // touches, but is not swallowable
  Node* loose = Bit("Cube05", {-0.3f, 0.025f, 4});
  struct Case {
    const char* name;
    Node* parent;
    bool kinematic;
    bool active;
    Node* toucher;
  };
  // Each row breaks one condition for being knocked loose and keeps the others, so a failure names
  // the check that went missing.
  const Case cases[] = {
      {"already under the killed root", KilledRoot(), true, true, loose},
      {"parked in the pool", PoolRoot(), true, true, loose},
      {"inactive", piece, true, false, loose},
      {"already dynamic", piece, false, true, loose},
      {"touched by something not swallowable", piece, true, true, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* bit = Bit("Cube05", {0.3f, 0.025f, 4}, c.kinematic, c.parent);
    bit->SetActive(c.active);
    Collision hit;
    hit.node = c.toucher;
    hit.collider = c.toucher->GetComponent<Collider>();
    bit->GetComponent<BitStopper>()->OnCollisionEnter(hit);
    EXPECT_EQ(bit->Parent(), c.parent);
    EXPECT_EQ(bit->GetComponent<Rigidbody>()->IsKinematic(), c.kinematic);
    // A refused contact must not use up the bit's single knock, or it could not be freed by a
    // proper one later.
    EXPECT_FALSE(bit->GetComponent<BitStopper>()->MovedOnce());
  }
}

TEST_F(HoleTriggers, ABitTouchingTheBallIsDetachedAndEndsTheRun) {
  BootClearTrack();
  Tap();
  Hole().SetPosition(Hole().Position() + Vec3{0.4f, 0, 0});  // out of the way
  const Vec3 ball = TheLevel().ProtectBallRef->GetNode().Position();
  Node* piece = engine->CreateNode("AnimatedPiece");
  // Held by a piece and 0.3 ahead of the ball's centre, so the run must still be going after the
  // first quarter second, and the bit must change parent when they meet.
  Node* bit = Bit("Cube07", {ball.x, 0.035f, ball.z + 0.3f}, /*kinematic=*/true, piece);
  ASSERT_NE(bit, nullptr);
  Seconds(0.25);
  EXPECT_EQ(Game().GameState(), State::Playing) << "not before it touches";
  ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Dead; }, 2));
  EXPECT_EQ(bit->Parent(), KilledRoot());
  EXPECT_FALSE(bit->GetComponent<Rigidbody>()->IsKinematic());
  const float gap = bit->Position().z - TheLevel().ProtectBallRef->GetNode().Position().z;
  // The centres have to close from 0.3 to under 0.06 + 0.035 + 0.02 = 0.115, the last term being
  // slack for movement within a frame.
  EXPECT_LT(gap, 0.06f + 0.035f + 0.02f) << "died on contact, not before";
}

TEST_F(HoleTriggers, FeverWidensTheKillerAndThePullAndTheirStopRestoresTheScene) {
  BootClearTrack();
  BlackHole& hole = *TheLevel().BlackHoleRef;
  auto* killer = hole.AnimKiller->GetNode().GetComponent<SphereCollider>();
  // Read before the fever starts, since the stop must bring back the scene's own radius and not a
  // constant.
  const float sceneRadius = killer->Radius();
  // Calls the hole's handlers directly, without filling the gauge, so only the switch of radius
  // and ranges is under test.
  hole.OnFeverStarted();
  EXPECT_FLOAT_EQ(killer->Radius(), hole.FeverAnimKillerRadius);
  EXPECT_FLOAT_EQ(hole.Attractor->WorkingMaxRange(), hole.Attractor->FeverMaxRange);
  // The well exposes this limit squared, so the plain range has to be squared for the comparison.
  EXPECT_FLOAT_EQ(hole.Attractor->MaxForceRangeSqr(),
                  hole.Attractor->FeverMaxForceRange * hole.Attractor->FeverMaxForceRange);
  hole.OnFeverStopped();
  EXPECT_FLOAT_EQ(killer->Radius(), sceneRadius);
  EXPECT_FLOAT_EQ(hole.Attractor->WorkingMaxRange(), hole.Attractor->MaxRange);
  EXPECT_FLOAT_EQ(hole.Attractor->MinRangeSqr(), hole.Attractor->MinRange * hole.Attractor->MinRange);
}

}  // namespace
}  // namespace zarn
