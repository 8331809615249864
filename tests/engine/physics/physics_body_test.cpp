// Bodies: forces, kinematic switches, layers, sleeping stacks, pooling, scale and determinism.
#include <cstdint>
#include <cstring>

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/physics/physics_settings.h"
#include "physics_fixture.h"

namespace zarn {
namespace {

using test::PhysicsFixture;

// Step(n) ticks the engine n times by 0.02 s, so 50 steps are one second.
class PhysicsBody : public PhysicsFixture {};

struct ForceCase {
  const char* name;
  ForceMode mode;
  float expectedDv;  // for a unit vector on a 2 kg body over one 0.02 s step
};

TEST_F(PhysicsBody, ForceModesChangeVelocityAsDefined) {
  // Only Force and Impulse divide by the mass, and only Force and Acceleration scale with the
  // step: Force gives 1 / 2 * 0.02 = 0.01, Impulse 0.5.
  const ForceCase cases[] = {
      {"Force", ForceMode::Force, 1.0f / 2.0f * 0.02f},
      {"Acceleration", ForceMode::Acceleration, 0.02f},
      {"Impulse", ForceMode::Impulse, 1.0f / 2.0f},
      {"VelocityChange", ForceMode::VelocityChange, 1.0f},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = engine.CreateNode(c.name);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->SetMass(2);
    // Gravity and angular drag are off so that the applied force and torque alone set the
    // velocities compared below.
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    n->AddComponent<SphereCollider>()->SetRadius(0.1f);
    rb->AddForce({3, 0, 0}, c.mode);  // along x, 3 units: linear in the vector
    rb->AddTorque({0, 0, 3}, c.mode);
    Step();
    EXPECT_NEAR(rb->Velocity().x, 3 * c.expectedDv, 1e-5f);
    EXPECT_NEAR(rb->Velocity().y, 0, 1e-6f);
    // A sphere of radius 0.1 and mass 2 has I = 2/5 m r^2 = 0.008.
    float expectedW = c.mode == ForceMode::Force || c.mode == ForceMode::Impulse
                          ? 3 * c.expectedDv * 2 / 0.008f
                          : 3 * c.expectedDv;
    // The factor 2 in expectedW undoes the division by mass in expectedDv before dividing by the
    // inertia: Force gives 3 * 0.01 * 2 / 0.008 = 7.5, Impulse 375. Results start as low as 0.06,
    // so the tolerance is relative.
    EXPECT_NEAR(rb->AngularVelocity().z, expectedW, expectedW * 1e-4f);
    // Continuous modes act over the four substeps of one step, then stop.
    bool continuous = c.mode == ForceMode::Force || c.mode == ForceMode::Acceleration;
    // A continuous force adds a quarter of the velocity in each 0.005 s substep and the body moves
    // with the updated value, so it covers 2.5 * 0.005 = 0.0125 s worth of the final speed. An
    // impulse has full speed for the whole 0.02 s.
    float x1 = continuous ? 3 * c.expectedDv * 0.005f * (1 + 2 + 3 + 4) / 4 : 3 * c.expectedDv * 0.02f;
    EXPECT_NEAR(n->Position().x, x1, 1e-6f);
    Vec3 v = rb->Velocity();
    // No force is added before this step: the velocity must hold and the body must coast by v *
    // 0.02.
    Step();
    EXPECT_NEAR(rb->Velocity().x, v.x, 1e-6f);
    EXPECT_NEAR(n->Position().x, x1 + v.x * 0.02f, 1e-6f);
    // Every case starts at the origin, so this body has to be gone before the next one is created
    // there.
    engine.DestroyImmediate(n);
  }
}

TEST_F(PhysicsBody, ConstraintsLockTheirAxes) {
  Node* n = engine.CreateNode("locked");
  n->SetPosition({0, 1, 0});
  auto* rb = n->AddComponent<Rigidbody>();
  // Rotation about y stays free, so of the three equal torques below only that one may leave a
  // spin.
  rb->SetConstraints(kFreezePositionY | kFreezeRotationX | kFreezeRotationZ);
  n->AddComponent<BoxCollider>();
  rb->AddForce({1, 0, 1}, ForceMode::VelocityChange);
  rb->AddTorque({1, 1, 1}, ForceMode::VelocityChange);
  Step(10);
  EXPECT_EQ(n->Position().y, 1.0f);  // gravity cannot move a body frozen in y
  // Ten steps are 0.2 s, at 1 unit per second along x.
  EXPECT_NEAR(n->Position().x, 0.2f, 1e-4f);
  EXPECT_NEAR(rb->AngularVelocity().y, std::exp(-0.05f * 0.2f), 1e-4f);  // default angular drag 0.05/s
  EXPECT_EQ(rb->AngularVelocity().x, 0);
  EXPECT_EQ(rb->AngularVelocity().z, 0);
}

TEST_F(PhysicsBody, ForcesOnKinematicBodiesAreIgnoredAndForcesWakeSleepers) {
  Ground();
  // The ground's top is at y = 0, so a centre at half the edge length, 0.025, puts the bit right
  // on it.
  Rigidbody* bit = Bit("bit", {0, 0.025f, 0});
  bit->Sleep();
  Step();
  EXPECT_TRUE(bit->IsSleeping());
  bit->AddForce({0, 0, 1}, ForceMode::VelocityChange);
  // AddForce itself wakes the body; no step has run since the call.
  EXPECT_FALSE(bit->IsSleeping());
  Step(3);
  // Three steps at 1 unit per second would cover 0.06; the lower bound leaves room for friction.
  EXPECT_GT(bit->GetNode().Position().z, 0.02f);

  Rigidbody* k = Bit("k", {1, 0.5f, 0});
  k->SetKinematic(true);
  // On 0.1 mass this impulse would mean 1000 units per second, so the exact comparison below
  // catches even a trace of it.
  k->AddForce({0, 100, 0}, ForceMode::Impulse);
  Step(5);
  EXPECT_EQ(k->GetNode().Position(), Vec3(1, 0.5f, 0));
}

TEST_F(PhysicsBody, KinematicDynamicSwitchesAndCollisionOff) {
  Ground();
  Rigidbody* rb = Bit("bit", {0, 0.5f, 0});
  rb->SetKinematic(true);
  Step(10);
  EXPECT_EQ(rb->GetNode().Position().y, 0.5f);  // kinematic: gravity does not apply

  rb->SetKinematic(false);
  Step(10);
  float y = rb->GetNode().Position().y;
  EXPECT_LT(y, 0.45f);  // falling now

  // The body is falling at this point, and the switch has to stop that motion: the height must
  // match exactly five steps later.
  rb->SetKinematic(true);
  Step(5);
  EXPECT_EQ(rb->GetNode().Position().y, y);  // held where it was switched

  // Kinematic bodies follow their node and push dynamic ones out of the way.
  Rigidbody* bit = Bit("pushed", {0.3f, 0.025f, 0});
  Step(5);
  rb->GetNode().SetPosition({0.1f, 0.025f, 0});
  // One step at the new place first, so the jump is over before the slow push begins.
  Step();
  // Twenty moves of 0.01 bring the pusher from x = 0.1 to 0.3. Both cubes are 0.05 wide, so the
  // other centre has to end beyond 0.35.
  for (int i = 0; i < 20; ++i) {
    rb->GetNode().Translate({0.01f, 0, 0});
    Step();
  }
  EXPECT_GT(bit->GetNode().Position().x, 0.3f + 0.05f);

  // A dynamic body with collisions off falls through the ground, and stops again when on.
  rb->SetKinematic(false);
  rb->GetNode().SetPosition({-1, 0.025f, 0});
  Step(10);
  EXPECT_NEAR(rb->GetNode().Position().y, 0.025f, 0.002f);
  rb->SetDetectCollisions(false);
  Step(10);
  EXPECT_LT(rb->GetNode().Position().y, -0.05f);
  Collider* found[4];
  int n = Physics::OverlapSphereNonAlloc(rb->GetNode().Position(), 0.01f, found, 4);
  // The query is centred on the body itself, so it would be found if it still took part. The
  // ground may be among the hits, hence the check of each one instead of n == 0.
  for (int i = 0; i < n; ++i) EXPECT_NE(found[i]->AttachedRigidbody(), rb);  // queries skip it too
}

TEST_F(PhysicsBody, LayerChangeLetsARestingBodyFallThroughAndBack) {
  PhysicsSettings* settings = engine.CreateNode("settings")->AddComponent<PhysicsSettings>();
  settings->layerNames[8] = "Ground";
  settings->layerNames[9] = "ObjectOnSurface";
  settings->layerNames[10] = "ObjectInHole";
  // Row i holds a bit for each layer that i collides with. The pair 8 and 10 is cleared in both
  // rows to keep the matrix symmetric.
  settings->collisionMatrix[10] &= ~(1 << 8);
  settings->collisionMatrix[8] &= ~(1 << 10);
  settings->Apply();
  const int onSurface = LayerMask::NameToLayer("ObjectOnSurface");
  const int inHole = LayerMask::NameToLayer("ObjectInHole");
  ASSERT_EQ(onSurface, 9);
  ASSERT_EQ(inHole, 10);
  EXPECT_EQ(LayerMask::GetMask("ObjectOnSurface", "ObjectInHole"), (1 << 9) | (1 << 10));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 10));

  Ground(8);
  Rigidbody* bit = Bit("bit", {0, 0.025f, 0}, onSurface);
  // 1.5 s, enough for the bit to fall asleep, so the layer change below has to act on a sleeping
  // body.
  Step(75);
  ASSERT_TRUE(bit->IsSleeping());
  const float rest = bit->GetNode().Position().y;
  EXPECT_NEAR(rest, 0.025f, 0.001f);

  // Nothing else wakes the bit here: if the layer change did not, it would stay asleep in mid-air
  // at its rest height.
  bit->GetNode().SetLayer(inHole);
  Step(3);
  EXPECT_LT(bit->GetNode().Position().y, rest - 0.005f);
  EXPECT_LT(bit->Velocity().y, -0.3f);

  bit->GetNode().SetLayer(onSurface);
  Step(30);
  // The bit may already be partly inside the slab when contacts return, so it only has to be held
  // within one bit size of its rest height, not lifted back to it.
  EXPECT_GT(bit->GetNode().Position().y, rest - kBit);  // caught by the ground again
  EXPECT_NEAR(bit->Velocity().y, 0, 0.05f);
  float y = bit->GetNode().Position().y;
  Step(10);
  EXPECT_NEAR(bit->GetNode().Position().y, y, 0.001f);
}

TEST_F(PhysicsBody, BadSettingsAreLoggedAndDefaultsKept) {
  // Has to exist before the node is activated, or the messages would be missed.
  LogCapture log;
  Node* n = engine.CreateNode("settings");
  // Inactive while the lists are filled, so the component reads them in their bad state on
  // activation, with no call to Apply.
  n->SetActive(false);
  auto* settings = n->AddComponent<PhysicsSettings>();
  settings->layerNames = {"Default", "Water"};  // too short
  settings->collisionMatrix = {-1};
  n->SetActive(true);
  EXPECT_TRUE(log.Contains("[PhysicsSettings 'settings'] layerNames has 2 entries, expected 32"));
  EXPECT_TRUE(log.Contains("collisionMatrix has 1 rows"));
  // The names that are present still count; a short list is not thrown away as a whole.
  EXPECT_EQ(LayerMask::NameToLayer("Water"), 1);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(1, 20));  // missing rows collide with everything
  // An unknown name is logged and adds no bit, leaving just the one for Water.
  EXPECT_EQ(LayerMask::GetMask("Water", "Lava"), 1 << 1);
  EXPECT_TRUE(log.Contains("no layer named 'Lava'"));
}

TEST_F(PhysicsBody, TenHighStacksOfBitsSettleAndSleepWithinTwoSeconds) {
  Ground();
  std::vector<Rigidbody*> bits;
  // Sixteen towers, 0.15 apart. The nesting fixes the index used in the checks below: bit 57 is
  // level 57 % 10 = 7 in column tx = 57 / 40 = 1.
  for (int tx = 0; tx < 4; ++tx)
    for (int tz = 0; tz < 4; ++tz)
      for (int level = 0; level < 10; ++level)
        bits.push_back(Bit("b", {tx * 0.15f, 0.025f + level * kBit, tz * 0.15f}));
  int frames = 0;
  auto allAsleep = [&] {
    for (Rigidbody* b : bits)
      if (!b->IsSleeping()) return false;
    return true;
  };
  // Stops as soon as all bits sleep, or after 100 steps of 0.02 s.
  while (frames < 100 && !allAsleep()) {
    Step();
    ++frames;
  }
  EXPECT_LE(frames, 100) << "still awake after 2 s";
  EXPECT_TRUE(allAsleep());
  for (size_t i = 0; i < bits.size(); ++i) {
    int level = static_cast<int>(i % 10);
    Vec3 p = bits[i]->GetNode().Position();
    EXPECT_NEAR(p.y, 0.025f + level * kBit, 0.001f) << "bit " << i;  // no sinking, no collapse
    EXPECT_NEAR(p.x, (i / 40) * 0.15f, 0.005f);
  }
}

// Trajectory of a body at (0, 1, 0) over 60 frames, either fresh or parked and spawned again.
std::vector<float> DropTrajectory(bool reused) {
  // Each call has its own engine, so the fresh and the reused run share no world.
  Engine engine;
  Node* g = engine.CreateNode("ground");
  g->SetPosition({0, -0.1f, 0});
  g->AddComponent<BoxCollider>()->SetSize({20, 0.2f, 20});
  auto makeBit = [&engine] {
    Node* n = engine.CreateNode("bit");
    n->SetPosition({0, 1, 0});
    n->AddComponent<Rigidbody>()->SetMass(0.1f);
    n->AddComponent<BoxCollider>()->SetSize({0.05f, 0.05f, 0.05f});
    return n;
  };
  Node* n = nullptr;
  if (reused) {
    n = makeBit();
    Rigidbody* rb = n->GetComponent<Rigidbody>();
    // Gives the body a spin to carry into the pool, besides its falling speed; neither is reset by
    // hand later.
    rb->AddTorque({0, 0.01f, 0}, ForceMode::Impulse);
    for (int i = 0; i < 10; ++i) engine.Tick(0.02);  // falling and spinning
    // Never stepped before the body is parked. If it survived, the respawned body would drift
    // along x.
    rb->AddForce({5, 0, 0});
    n->SetActive(false);  // despawned: parked with a pending force
    engine.Tick(0.02);
    EXPECT_FALSE(rb->InWorld());
    n->SetPositionAndRotation({0, 1, 0}, Quat::Identity());
    n->SetActive(true);
  } else {
    // Matches the 10 + 1 ticks of the other branch, so both bodies start at the same engine time.
    for (int i = 0; i < 11; ++i) engine.Tick(0.02);
    n = makeBit();
  }
  Rigidbody* rb = n->GetComponent<Rigidbody>();
  std::vector<float> out;
  for (int i = 0; i < 60; ++i) {
    engine.Tick(0.02);
    Vec3 p = n->Position();
    Quat q = n->Rotation();
    // Seven values per frame, so the result holds 60 * 7 + 1 = 421 with the final sleep flag.
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) out.push_back(f);
  }
  out.push_back(rb->IsSleeping() ? 1.0f : 0.0f);
  return out;
}

TEST(PhysicsPool, ParkedBodiesComeBackExactlyLikeNewOnes) {
  std::vector<float> fresh = DropTrajectory(false);
  std::vector<float> reused = DropTrajectory(true);
  ASSERT_EQ(fresh.size(), reused.size());
  // Exact comparison, without tolerance. The index leads back to the frame: value 143 = 20 * 7 + 3
  // is q.x of frame 20.
  for (size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(fresh[i], reused[i]) << "value " << i;
}

TEST_F(PhysicsBody, ChildCollidersBelongToTheBodyAndScaleIsHonoured) {
  Ground();
  Node* root = engine.CreateNode("root");
  root->SetPosition({0, 1, 0});
  // The root has no collider of its own; its shape comes entirely from the two child boxes.
  auto* rb = root->AddComponent<Rigidbody>();
  Node* left = engine.CreateNode("left", root);
  left->SetLocalPosition({-0.2f, 0, 0});
  left->AddComponent<BoxCollider>()->SetSize({0.1f, 0.1f, 0.1f});
  Node* right = engine.CreateNode("right", root);
  right->SetLocalPosition({0.2f, 0, 0});
  right->AddComponent<BoxCollider>()->SetSize({0.1f, 0.1f, 0.1f});
  Step();
  EXPECT_EQ(left->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.2f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, right->GetComponent<BoxCollider>());
  // The hit names the child's collider but the body on the parent node.
  EXPECT_EQ(hit.rigidbody, rb);
  Step(100);
  // The dumbbell lands on both ends, level.
  EXPECT_NEAR(left->Position().y, 0.05f, 0.003f);
  EXPECT_NEAR(right->Position().y, 0.05f, 0.003f);

  // Scaling a static collider's node scales its shape.
  Node* post = engine.CreateNode("post");
  post->SetPosition({5, 0.5f, 0});
  post->AddComponent<BoxCollider>();
  ASSERT_TRUE(Physics::Raycast({5, 5, 0}, {0, -1, 0}, hit));
  // The default box is one unit high, so its top is at 0.5 + 0.5; a y scale of 2 raises that to
  // 0.5 + 1.0 = 1.5.
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
  post->SetLocalScale({1, 2, 1});
  Physics::SyncTransforms();  // queries see code moves from the next step on, or after this
  ASSERT_TRUE(Physics::Raycast({5, 5, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);

  // Re-parenting a static collider under the body makes it part of the body.
  post->SetLocalScale({0.5f, 0.5f, 0.5f});
  post->SetParent(root);
  Step();
  EXPECT_EQ(post->GetComponent<BoxCollider>()->AttachedRigidbody(), rb);
  // Back to static: the collider must let go of the body by the next step.
  post->SetParent(nullptr);
  Step();
  EXPECT_EQ(post->GetComponent<BoxCollider>()->AttachedRigidbody(), nullptr);
}

// One scripted scene: stacks, a pull every step, a layer switch, a despawn, slow motion.
uint64_t RunScriptedScene() {
  Engine engine;
  Node* g = engine.CreateNode("ground");
  g->SetPosition({0, -0.1f, 0});
  g->AddComponent<BoxCollider>()->SetSize({20, 0.2f, 20});
  // Ground and bits are on layer 0, so a bit moved to layer 10 later loses its contact with both.
  Physics::IgnoreLayerCollision(0, 10);
  std::vector<Rigidbody*> bits;
  for (int i = 0; i < 60; ++i) {
    Node* n = engine.CreateNode("b");
    n->SetPosition({(i % 6) * 0.06f, 0.025f + (i / 6) * 0.05f, 0});
    auto* rb = n->AddComponent<Rigidbody>();
    rb->SetMass(0.1f);
    n->AddComponent<BoxCollider>()->SetSize({0.05f, 0.05f, 0.05f});
    bits.push_back(rb);
  }
  Node* trig = engine.CreateNode("trigger");
  trig->AddComponent<Rigidbody>()->SetKinematic(true);
  auto* sphere = trig->AddComponent<SphereCollider>();
  sphere->SetTrigger(true);
  sphere->SetRadius(0.1f);
  Collider* found[50];
  for (int frame = 0; frame < 200; ++frame) {
    trig->SetPosition({-0.5f + frame * 0.01f, 0.05f, 0});
    // At most 50 of the 60 bits fit, so the order in which the query finds them can decide which
    // are pulled. That order must be repeatable too.
    int n = Physics::OverlapSphereNonAlloc({0.15f, 0.1f, 0.3f}, 0.4f, found, 50);
    for (int i = 0; i < n; ++i)
      if (Rigidbody* rb = found[i]->AttachedRigidbody()) rb->AddForce({0, -0.01f, -0.05f});
    if (frame == 50) bits[7]->GetNode().SetLayer(10);
    // Bit 3 is in the bottom row, so the bits above it lose their support.
    if (frame == 80) bits[3]->GetNode().SetActive(false);
    if (frame == 120) Time::SetFixedDeltaTime(0.01f);
    // Restores the usual step after 40 frames at half its length.
    if (frame == 160) Time::SetFixedDeltaTime(0.02f);
    engine.Tick(0.02);
  }
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float f) {
    uint32_t u;
    // Hashes the raw bits of the float, so a difference in the last bit changes the result.
    std::memcpy(&u, &f, 4);
    h = (h ^ u) * 1099511628211ull;
  };
  for (Rigidbody* rb : bits) {
    Vec3 p = rb->GetNode().Position();
    Quat q = rb->GetNode().Rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  return h;
}

TEST(PhysicsDeterminism, SameScriptedSceneGivesBitIdenticalPositions) {
  uint64_t first = RunScriptedScene();
  // Built only after the first run has finished, so just the second one runs beside another
  // engine; state shared between engines would show up as a different hash.
  Engine other;  // another world alive meanwhile changes nothing
  other.CreateNode("x")->AddComponent<SphereCollider>();
  uint64_t second = RunScriptedScene();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace zarn
