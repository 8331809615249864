// The hole's pull, measured as the velocity one physics step gives a body at rest.
#include "play/attraction/gravity_well.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "play/feedback/taptic.h"
#include "sdk/android/java_bridge.h"
#include "util/native_bridge.h"

namespace zarn {
namespace {

// The two layers whose bodies the well pulls. SetUp gives the numbers their names, and the tests
// use other numbers (0 and 15) for bodies that must stay at rest.
constexpr int kSurface = 9;
constexpr int kInHole = 10;
constexpr float kStep = 0.02f;
constexpr float kHoleMass = 0.2f;
constexpr float kBitMass = 0.1f;

class Attractor : public ::testing::Test {
 protected:
  // World gravity is zero and the bodies opt out of it as well, so the velocity a body has after a
  // step comes from the well alone and can be compared with a formula.
  void SetUp() override {
    Physics::SetLayerName(kSurface, "ObjectOnSurface");
    Physics::SetLayerName(kInHole, "ObjectInHole");
    Physics::SetGravity({0, 0, 0});
    hole = engine.CreateNode("hole");
    holeBody = hole->AddComponent<Rigidbody>();
    holeBody->SetMass(kHoleMass);
    holeBody->SetUseGravity(false);
  }

  /// A small weightless ball at `pos`; small enough that only its centre decides what the query finds.
  Rigidbody* Body(Vec3 pos, int layer) {
    Node* n = engine.CreateNode("bit");
    n->SetPosition(pos);
    n->SetLayer(layer);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->SetMass(kBitMass);
    rb->SetUseGravity(false);
    rb->SetDrag(0);
    n->AddComponent<SphereCollider>()->SetRadius(0.001f);
    return rb;
  }

  /// The velocity the well's pull gives a body at rest at offset `d` from the hole in one step.
  static Vec3 ExpectedDv(Vec3 d, float maxForceRange, float downForce = -0.5f) {
    // The pull ignores the height difference: x and z point at the hole, y is the fixed down
    // force. For offset (0.1, 0, 0) and range 0.22, v is (-0.1, -0.5, 0) and the squared distance
    // 0.01 is below 0.0484, so the denominator is 0.1, the factor 0.2 / 0.1 / 0.1 * 0.02 = 0.4,
    // and the result (-0.04, -0.2, 0).
    Vec3 toHole = d * -1;
    Vec3 v{toHole.x, downForce, toHole.z};
    float s = d.SqrMagnitude();
    // The comparison is strict. At exactly 0.22 the denominator becomes 0.0484 + 0.25 = 0.2984,
    // which drops the factor from 0.4 to about 0.13, so the edge case can tell the two branches
    // apart.
    float denominator =
        s < maxForceRange * maxForceRange ? 0.1f : v.x * v.x + downForce * downForce + v.z * v.z;
    return v * (kHoleMass / denominator / kBitMass * kStep);
  }

  // Ticks by the same kStep that ExpectedDv multiplies by; the two must stay equal for the
  // expected velocities to hold.
  void Step() { engine.Tick(kStep); }

  Engine engine;
  Node* hole = nullptr;
  Rigidbody* holeBody = nullptr;
};

TEST_F(Attractor, GravityWellIsAtFullStrengthOnlyStrictlyInsideItsRadius) {
  auto* well = hole->AddComponent<GravityWell>();
  struct Case {
    const char* name;
    Vec3 offset;
    bool fever;
    bool pulled;
  };
  // The diagonal offset lies about 0.255 from the hole, between the full-strength radius 0.22 and
  // the reach 0.3. The offset 0.25 would get the weaker pull in the normal set but is inside
  // fever's 0.3.
  const Case cases[] = {
      {"well inside", {0.1f, 0, 0}, false, true},
      {"just inside the full-strength radius", {0, 0, 0.2199f}, false, true},
      {"exactly on it: inverse square", {0.22f, 0, 0}, false, true},
      {"between it and the reach", {-0.18f, 0, 0.18f}, false, true},
      {"beyond the reach", {0.305f, 0, 0}, false, false},
      {"fever: full strength further out", {0.25f, 0, 0}, true, true},
      {"fever: a longer reach", {0, 0, -0.4f}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One well serves all cases, so each case sets its mode explicitly instead of inheriting the
    // one before.
    if (c.fever)
      well->StartFever();
    else
      well->StopFever();
    Rigidbody* bit = Body(c.offset, kSurface);
    Step();
    Vec3 expected = c.pulled ? ExpectedDv(c.offset, c.fever ? 0.3f : 0.22f) : Vec3{};
    Vec3 got = bit->Velocity();
    // The tolerance is absolute near zero and grows with the expected value, so a component that
    // should be 0 is still checked.
    EXPECT_NEAR(got.x, expected.x, 1e-3f * (1 + std::abs(expected.x)));
    EXPECT_NEAR(got.y, expected.y, 1e-3f * (1 + std::abs(expected.y)));
    EXPECT_NEAR(got.z, expected.z, 1e-3f * (1 + std::abs(expected.z)));
    // Removed at once, so the next case steps with a single bit in the scene.
    engine.DestroyImmediate(&bit->GetNode());
  }
  // Back to the normal set: the fever case's distance falls off again.
  well->StopFever();
  EXPECT_FLOAT_EQ(well->MaxForceRangeSqr(), 0.22f * 0.22f);
  EXPECT_FLOAT_EQ(well->MinRangeSqr(), 0.1f * 0.1f);
  EXPECT_FLOAT_EQ(well->WorkingMaxRange(), 0.3f);
}

TEST_F(Attractor, GravityWellNeverPullsTheHoleOrOtherLayers) {
  // With a collider on a pulled layer the hole can turn up in its own query, so the layer alone
  // can't be what keeps it at rest.
  hole->SetLayer(kSurface);
  hole->AddComponent<SphereCollider>()->SetRadius(0.01f);  // the hole's body lies on a pulled layer
  hole->AddComponent<GravityWell>();
  Rigidbody* wall = Body({0.05f, 0, 0}, 15);
  Rigidbody* plain = Body({0, 0, 0.05f}, 0);
  Rigidbody* inHole = Body({-0.05f, 0, 0}, kInHole);
  Step();
  EXPECT_EQ(holeBody->Velocity().SqrMagnitude(), 0) << "the hole's own body";
  EXPECT_EQ(wall->Velocity().SqrMagnitude(), 0) << "wall layer";
  EXPECT_EQ(plain->Velocity().SqrMagnitude(), 0) << "default layer";
  EXPECT_GT(inHole->Velocity().x, 0) << "ObjectInHole is pulled toward the centre";
  EXPECT_LT(inHole->Velocity().y, 0) << "and down";
}

TEST_F(Attractor, GravityWellPulsesOncePerStepForObjectsFallingIn) {
  TapticHandler::IsVibrationOn() = [] { return true; };
  KovelAndroidVibrations::ResetForTests();
  sdk::ClearDesktopVibrationLog();
  hole->AddComponent<GravityWell>();
  engine.Tick(0.5f);                                // past the throttle's start
  Rigidbody* near = Body({0.15f, 0, 0}, kSurface);  // pulled, but outside the inner radius
  Step();
  EXPECT_TRUE(sdk::DesktopVibrationLog().empty()) << "pulled only";
  // These lie about 0.054, 0.054 and 0.02 from the hole, inside the inner radius of 0.1, and all
  // fall in during the same step.
  for (float x : {0.05f, -0.05f, 0.0f}) Body({x, 0, 0.02f}, kSurface);
  Step();
  EXPECT_EQ(sdk::DesktopVibrationLog(), std::vector<int>{128}) << "three falling in, one medium pulse";
  engine.DestroyImmediate(&near->GetNode());
  // The vibration state is static and would otherwise carry over into the next test.
  KovelAndroidVibrations::ResetForTests();
}

}  // namespace
}  // namespace zarn
