// Queries into caller-owned buffers: sphere overlap, box cast, ray cast, all filtered by layer.
#include <set>
#include <vector>

#include "physics_fixture.h"

namespace zarn {
namespace {

using test::PhysicsFixture;

class PhysicsQuery : public PhysicsFixture {};

TEST_F(PhysicsQuery, SphereOverlapFillsTheBufferAndNoMore) {
  Ground();
  for (int i = 0; i < 80; ++i) Bit("b", {(i % 10) * 0.06f - 0.27f, 0.025f, (i / 10) * 0.06f - 0.21f}, 9);
  Collider* buffer[100];
  for (Collider*& c : buffer) c = nullptr;
  const int mask = 1 << 9;
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0.025f, 0}, 1.0f, buffer, 50, mask), 50);
  EXPECT_EQ(buffer[50], nullptr);  // nothing written past the capacity
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0.025f, 0}, 1.0f, buffer, 100, mask), 80);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0.025f, 0}, 1.0f, buffer, 100, 1 << 3), 0);
  // With every layer the ground is found too.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0.025f, 0}, 1.0f, buffer, 100), 81);
}

struct SpheresCase {
  const char* name;
  std::vector<Vec3> centres;
  int capacity;
  int found;  // with a capacity that cuts the answer short; else 0: what the spheres apart find
  bool empty;
};

TEST_F(PhysicsQuery, SphereRowOverlapFindsEachColliderOnceAsTheSpheresApartWould) {
  Ground();
  for (int i = 0; i < 40; ++i) Bit("b", {(i % 4) * 0.1f - 0.15f, 0.025f, (i / 4) * 0.2f}, 9);
  const int mask = 1 << 9;
  const SpheresCase cases[] = {
      {"one sphere", {{0, 0.025f, 0}}, 100, 0, false},
      {"overlapping row", {{0, 0.025f, 0}, {0, 0.025f, 0.5f}, {0, 0.025f, 1.0f}}, 100, 0, false},
      {"far apart", {{0, 0.025f, 0}, {0, 0.025f, 1.8f}}, 100, 0, false},
      {"nothing between the spheres is taken", {{-3, 0.025f, 0.9f}, {3, 0.025f, 0.9f}}, 100, 0, true},
      {"capacity", {{0, 0.025f, 0}, {0, 0.025f, 0.5f}, {0, 0.025f, 1.0f}}, 5, 5, false},
  };
  Collider* row[100];
  Collider* one[100];
  for (const SpheresCase& c : cases) {
    const int n = Physics::OverlapSpheresNonAlloc(c.centres.data(), static_cast<int>(c.centres.size()), 0.3f,
                                                  row, c.capacity, mask);
    std::set<Collider*> apart;
    for (const Vec3& centre : c.centres) {
      const int k = Physics::OverlapSphereNonAlloc(centre, 0.3f, one, 100, mask);
      apart.insert(one, one + k);
    }
    const std::set<Collider*> together(row, row + n);
    EXPECT_EQ(together.size(), static_cast<size_t>(n)) << c.name << ": a collider found twice";
    EXPECT_EQ(together.empty(), c.empty) << c.name;
    if (c.found > 0) {
      EXPECT_EQ(n, c.found) << c.name;
      for (Collider* x : together) EXPECT_TRUE(apart.count(x)) << c.name;
    } else {
      EXPECT_EQ(together, apart) << c.name;
    }
  }
}

struct OverlapCase {
  const char* name;
  Vec3 center;
  float radius;
  bool hits;
};

TEST_F(PhysicsQuery, SphereOverlapIsExactAgainstEachShape) {
  Node* box = engine.CreateNode("box");
  box->SetRotation(Quat::Euler({0, 45, 0}));
  box->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  Node* ball = engine.CreateNode("ball");
  ball->SetPosition({5, 0, 0});
  ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  Node* pill = engine.CreateNode("pill");
  pill->SetPosition({10, 0, 0});
  auto* cap = pill->AddComponent<CapsuleCollider>();
  cap->SetRadius(0.25f);
  cap->SetHeight(2);
  const OverlapCase cases[] = {
      // The rotated box's corner lies at 0.707 along x; its face centre at 0.5 along the diagonal.
      {"box corner reached", {0.8f, 0, 0}, 0.1f, true},
      {"box corner missed", {0.8f, 0, 0}, 0.08f, false},
      {"box AABB but not box", {0.6f, 0, 0.6f}, 0.1f, false},
      {"sphere touched", {5.7f, 0, 0}, 0.21f, true},
      {"sphere missed", {5.7f, 0, 0}, 0.19f, false},
      {"capsule cap", {10, 1.1f, 0}, 0.11f, true},
      {"capsule beyond cap", {10, 1.1f, 0}, 0.09f, false},
      {"capsule side", {10.4f, 0.5f, 0}, 0.16f, true},
  };
  Collider* out[4];
  for (const OverlapCase& c : cases) {
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(c.center, c.radius, out, 4) > 0, c.hits) << c.name;
  }
}

TEST_F(PhysicsQuery, DownwardBoxCastFindsTheGroundAndTheBits) {
  Node* ground = Ground(8);
  std::vector<Rigidbody*> bits;
  for (int i = 0; i < 5; ++i) bits.push_back(Bit("b", {i * 0.2f - 0.4f, 0.025f, 0.5f}, 9));
  Step(30);
  RaycastHit hits[16];
  // High above: everything below the box is hit on its top face.
  int n = Physics::BoxCastNonAlloc({0, 3, 0.5f}, {1, 1, 1}, {0, -1, 0}, hits, 16, Quat::Identity(), 100);
  EXPECT_EQ(n, 6);
  int groundHits = 0;
  for (int i = 0; i < n; ++i) {
    if (hits[i].collider->GetNode().Name() == "ground") {
      ++groundHits;
      EXPECT_NEAR(hits[i].distance, 2.0f, 0.002f);
    } else {
      EXPECT_NEAR(hits[i].distance, 2.0f - kBit, 0.002f);
      EXPECT_NE(hits[i].rigidbody, nullptr);
    }
    EXPECT_GT(hits[i].normal.y, 0.9f);
  }
  EXPECT_EQ(groundHits, 1);
  // Masked to the bits' layer, and with a full buffer the sweep stops at its capacity.
  EXPECT_EQ(
      Physics::BoxCastNonAlloc({0, 3, 0.5f}, {1, 1, 1}, {0, -1, 0}, hits, 16, Quat::Identity(), 100, 1 << 9),
      5);
  EXPECT_EQ(
      Physics::BoxCastNonAlloc({0, 3, 0.5f}, {1, 1, 1}, {0, -1, 0}, hits, 2, Quat::Identity(), 100, 1 << 9),
      2);
  // A mask without layer 0 still finds things (the sweep's own group must not filter them out).
  EXPECT_EQ(
      Physics::BoxCastNonAlloc({0, 3, 0.5f}, {1, 1, 1}, {0, -1, 0}, hits, 16, Quat::Identity(), 100, 1 << 8),
      1);
  // The nearest hit is a bit's top face.
  RaycastHit nearest;
  ASSERT_TRUE(Physics::BoxCast({0, 3, 0.5f}, {1, 1, 1}, {0, -1, 0}, nearest));
  EXPECT_NEAR(nearest.distance, 2.0f - kBit, 0.002f);
  // The game's probe: a box resting on the ground whose volume already holds the bits.
  EXPECT_EQ(
      Physics::BoxCastNonAlloc({0, 1, 0.5f}, {1, 1, 1}, {0, -1, 0}, hits, 2, Quat::Identity(), 100, 1 << 9),
      2);
  for (Rigidbody* b : bits) b->GetNode().SetActive(false);
  EXPECT_EQ(
      Physics::BoxCastNonAlloc({0, 1, 0.5f}, {1, 1, 1}, {0, -1, 0}, hits, 2, Quat::Identity(), 100, 1 << 9),
      0);
  (void)ground;
}

TEST_F(PhysicsQuery, RaycastNearestAndAllHitsWithTriggerFilter) {
  Ground();
  Rigidbody* bit = Bit("bit", {0, 0.025f, 0});
  Node* zone = engine.CreateNode("zone");
  zone->SetPosition({0, 0.5f, 0});
  auto* s = zone->AddComponent<SphereCollider>();
  s->SetRadius(0.1f);
  s->SetTrigger(true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 2, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, s);
  EXPECT_NEAR(hit.distance, 1.4f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 2, 0}, {0, -1, 0}, hit, 10, Physics::AllLayers, QueryTriggers::Ignore));
  EXPECT_EQ(hit.rigidbody, bit);
  EXPECT_NEAR(hit.point.y, 0.05f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  RaycastHit all[8];
  EXPECT_EQ(Physics::RaycastNonAlloc({0, 2, 0}, {0, -1, 0}, all, 8), 3);
  EXPECT_EQ(Physics::RaycastNonAlloc({0, 2, 0}, {0, -1, 0}, all, 8, 1.0f), 0);
  EXPECT_FALSE(Physics::Raycast({0, 2, 0}, {0, 1, 0}, hit));
}

}  // namespace
}  // namespace zarn
