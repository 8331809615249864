// The moving pieces on the real game scene: their bits ride the moving part kinematic, the hole's
// reach knocks them loose and they fall in, and the triggered ones (falling towers, exploding
// stacks, pushed walls) wait for the ball and then hand their bits to physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "game/levels/level_meta.h"
#include "play/animation/animate_behaviour.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"
#include "play/triggers/zarn_constants.h"
#include "support/game_scene.h"
#include "util/scene_object_extensions.h"

namespace zarn {
namespace {

class PieceAnimations : public test::GameScene {
 protected:
  /// Level 0 with one piece after the number piece; the hole parked at the side, out of reach.
  LevelPiece* Load(const std::string& name, int diff) {
    Boot(0);
    TheLevel().ResetLevelToReplay(LevelMeta{0, {{name, diff}}});
    Frames(1);
    EXPECT_EQ(TheLevel().Pieces.size(), 2u) << name;
    return TheLevel().Pieces.empty() ? nullptr : TheLevel().Pieces.front();
  }
  static std::vector<Node*> Bits(LevelPiece* p) {
    return SceneObjectExtensions::FindObjectsWithTag(&p->GetNode(), ZarnConstants::TagZarn);
  }
  /// The bits below an animated part of the piece (not those lying still beside it).
  static std::vector<Node*> Riders(LevelPiece* p) {
    std::vector<Node*> out;
    for (Node* b : Bits(p)) {
      for (Node* n = b->Parent(); n && n != &p->GetNode(); n = n->Parent()) {
        if (n->GetComponent<AnimateBehaviour>()) {
          out.push_back(b);
          break;
        }
      }
    }
    return out;
  }
  static bool Kinematic(Node* bit) { return bit->GetComponent<Rigidbody>()->IsKinematic(); }
  static Vec3 OnParent(Node* bit) { return bit->Parent()->InverseTransformPoint(bit->Position()); }
  Node& Hole() { return TheLevel().BlackHoleRef->GetNode(); }
};

TEST_F(PieceAnimations, BitsOfAMovingPartRideItKinematicWithoutSlipping) {
  struct Case {
    const char* name;
    int diff;
    float minTravel;  // how far the farthest bit moves in the world within 2 s
  };
  for (const Case& c :
       {Case{"Easy_Slider", 0, 0.1f}, Case{"Easy_Turnstile", 0, 0.2f}, Case{"Easy_Drifter", 0, 0.2f},
        Case{"Medium_SlideGates", 1, 0.15f}, Case{"Medium_Windmill", 1, 0.2f}, Case{"Medium_Snake", 1, 0.2f},
        Case{"Hard_Sweepers", 2, 0.3f}, Case{"Hard_Caravan", 2, 0.3f}, Case{"Hard_Flipper", 2, 0.2f}}) {
    SCOPED_TRACE(c.name);
    LevelPiece* p = Load(c.name, c.diff);
    ASSERT_TRUE(p);
    std::vector<Node*> bits = Riders(p);
    ASSERT_FALSE(bits.empty());
    std::vector<Vec3> world, local;
    for (Node* b : bits) {
      EXPECT_TRUE(Kinematic(b));
      world.push_back(b->Position());
      local.push_back(OnParent(b));
    }
    float travel = 0, slip = 0;
    for (int f = 0; f < 120; ++f) {
      Frames(1);
      for (size_t i = 0; i < bits.size(); ++i) {
        travel = std::max(travel, Distance(bits[i]->Position(), world[i]));
        slip = std::max(slip, Distance(OnParent(bits[i]), local[i]));
      }
    }
    EXPECT_GE(travel, c.minTravel);
    EXPECT_LT(slip, 1e-4f) << "a riding bit keeps its place on the part";
    for (Node* b : bits) EXPECT_TRUE(Kinematic(b)) << "nothing knocked it loose";
  }
}

TEST_F(PieceAnimations, TheHoleKnocksRidingBitsLooseAndTheyFallIn) {
  for (const char* name : {"Easy_Turnstile", "Easy_Slider"}) {
    SCOPED_TRACE(name);
    LevelPiece* p = Load(name, 0);
    ASSERT_TRUE(p);
    const size_t before = Riders(p).size();
    Tap();
    MakeBallUntouchable();
    Fever& fever = *TheLevel().BlackHoleRef->FeverRef;
    // Park the hole right under the moving part, riding along with the ball.
    const Vec3 at = p->GetNode().Position();
    for (int f = 0; f < 240; ++f) {
      Hole().SetPosition({0.1f, 0, at.z - 0.05f});
      Frames(1);
    }
    EXPECT_GE(fever.SwallowedCount(), 3) << "loosened bits were pulled in";
    EXPECT_LT(Riders(p).size(), before) << "what left the part no longer rides it";
    for (Node* b : Riders(p)) EXPECT_TRUE(Kinematic(b)) << "the rest still rides";
  }
}

TEST_F(PieceAnimations, TriggeredPiecesWaitForTheBallThenFallApart) {
  struct Case {
    const char* name;
    int diff;
    float minSpread;  // how far the farthest bit ends up from where it was laid
  };
  for (const Case& c :
       {Case{"Easy_FallingTower", 0, 0.1f}, Case{"Medium_Crumble", 1, 0.1f}, Case{"Hard_Avalanche", 2, 0.15f},
        Case{"Medium_PushedWall", 1, 0.1f}, Case{"Hard_RollingWall", 2, 0.1f}}) {
    SCOPED_TRACE(c.name);
    LevelPiece* p = Load(c.name, c.diff);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->IsTrigger);
    std::vector<Node*> bits = Bits(p);
    std::vector<Vec3> laid;
    for (Node* b : bits) laid.push_back(b->Position());
    Seconds(1);
    float moved = 0;
    for (size_t i = 0; i < bits.size(); ++i) moved = std::max(moved, Distance(bits[i]->Position(), laid[i]));
    EXPECT_LT(moved, 0.005f) << "nothing happens before the ball comes near";
    Tap();
    MakeBallUntouchable();
    Hole().SetPosition({0.45f, 0, Hole().Position().z});
    const float triggerZ = p->GetNode().Position().z - p->TriggerDistance;
    ASSERT_TRUE(RunUntil([&] { return TheLevel().BallZ >= triggerZ; }, 20));
    Seconds(2);
    float spread = 0;
    int dynamic = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
      if (bits[i]->Parent() == ObjectPool::Instance()->Root()) continue;  // swallowed or despawned
      spread = std::max(spread, Distance(bits[i]->Position(), laid[i]));
      dynamic += !Kinematic(bits[i]);
    }
    EXPECT_GE(spread, c.minSpread);
    EXPECT_GT(dynamic, 0);
  }
}

}  // namespace
}  // namespace zarn
