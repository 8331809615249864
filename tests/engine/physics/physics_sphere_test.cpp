// Spheres on boxes: a ball resting on or rolling along a long, thin slab (the shape of a track's
// ground) keeps touching its surface wherever it is along the slab, in either creation order.
#include "physics_fixture.h"

namespace zarn {
namespace {

using test::PhysicsFixture;

class PhysicsSphere : public PhysicsFixture {
 protected:
  static constexpr float kRadius = 0.035f;

  /// A 1.3 x 0.1 x 220 slab whose top is at y = 0, centred 100 down the track as the game's is.
  Node* Track() {
    Node* g = engine.CreateNode("track");
    g->SetPosition({0, -0.05f, 100});
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize({1.3f, 0.1f, 220});
    box->SetFriction(0.8f);
    return g;
  }

  Rigidbody* Marble(Vec3 pos) {
    Node* n = engine.CreateNode("marble");
    n->SetPosition(pos);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->SetMass(0.1f);
    rb->SetDrag(0.05f);
    rb->SetAngularDrag(2);
    auto* s = n->AddComponent<SphereCollider>();
    s->SetRadius(kRadius);
    s->SetFriction(0.8f);
    return rb;
  }
};

TEST_F(PhysicsSphere, AMarbleOnALongSlabStaysOnItsSurfaceWhetherPressedOrRolling) {
  struct Case {
    const char* name;
    float z;         // along the slab; its centre is at 100
    bool slabFirst;  // creation order decides which body the pair lists first
    Vec3 push;       // a steady force, as the hole's pull presses and draws a marble
  };
  const Case cases[] = {
      {"near the slab's end, slab made first", 2.45f, true, {0, -1, 0}},
      {"near the slab's end, marble made first", 2.45f, false, {0, -1, 0}},
      {"near its centre", 100, true, {0, -1, 0}},
      {"drawn along while pressed", 5, false, {0.02f, -1, 0.02f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* track = c.slabFirst ? Track() : nullptr;
    Rigidbody* marble = Marble({0, kRadius, c.z});
    if (!track) track = Track();
    float lowest = 1, highest = -1, fastestUp = 0;
    for (int i = 0; i < 100; ++i) {
      marble->AddForce(c.push);
      Step();
      const float y = marble->Position().y;
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
      fastestUp = std::max(fastestUp, marble->Velocity().y);
    }
    // A resting contact lets the ball in by no more than Bullet's slop; a bad one lets it sink a
    // third of its size and throws it back out upward.
    EXPECT_GT(lowest, kRadius - 0.003f);
    EXPECT_LT(highest, kRadius + 0.003f);
    EXPECT_LT(fastestUp, 0.1f);
    if (c.push.x != 0) {
      EXPECT_GT(marble->Position().x, 0.1f) << "rolls where it is drawn";
    }
    engine.DestroyImmediate(&marble->GetNode());
    engine.DestroyImmediate(track);
  }
}

}  // namespace
}  // namespace zarn
