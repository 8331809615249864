// Contacts: trigger enter and exit, collision enter, and exits when objects leave the world.
#include <map>

#include "physics_fixture.h"

namespace zarn {
namespace {

using test::ContactLog;
using test::PhysicsFixture;

class Despawner : public Component {
  ZARN_COMPONENT(Despawner)

 public:
  int swallowed = 0;
  void OnTriggerEnter(Collider& other) override {
    if (other.GetNode().Name() != "bit") return;
    ++swallowed;
    other.GetNode().SetActive(false);
  }
};

// What the hole's animation killer does: detach what enters and make it dynamic.
class Detacher : public Component {
  ZARN_COMPONENT(Detacher)

 public:
  Node* killedRoot = nullptr;
  void OnTriggerEnter(Collider& other) override {
    Rigidbody* rb = other.AttachedRigidbody();
    if (!rb) return;
    other.GetNode().SetParent(killedRoot);
    rb->SetKinematic(false);
  }
};

class PhysicsContacts : public PhysicsFixture {
 protected:
  /// A kinematic sphere trigger, as the hole carries them.
  Node* MovingTrigger(Vec3 pos, float radius) {
    Node* t = engine.CreateNode("trigger");
    t->SetPosition(pos);
    t->AddComponent<Rigidbody>()->SetKinematic(true);
    auto* s = t->AddComponent<SphereCollider>();
    s->SetTrigger(true);
    s->SetRadius(radius);
    t->AddComponent<ContactLog>();
    return t;
  }
};

TEST_F(PhysicsContacts, MovingKinematicTriggerReportsOneEnterAndOneExitPerObject) {
  Ground();
  Rigidbody* dynamicBit = Bit("dynamic", {-0.5f, 0.025f, 0});
  Rigidbody* kinematicBit = Bit("kinematic", {0, 0.025f, 0});
  kinematicBit->SetKinematic(true);
  Node* wall = engine.CreateNode("static");
  wall->SetPosition({0.5f, 0.025f, 0});
  wall->AddComponent<BoxCollider>()->SetSize({0.05f, 0.05f, 0.05f});
  // A bit that the trigger only grazes: the sphere's surface passes 0.005 from its face.
  Rigidbody* grazed = Bit("grazed", {0.25f, 0.025f, 0.13f});
  auto logs = std::vector<ContactLog*>{
      dynamicBit->GetNode().AddComponent<ContactLog>(), kinematicBit->GetNode().AddComponent<ContactLog>(),
      wall->AddComponent<ContactLog>(), grazed->GetNode().AddComponent<ContactLog>()};
  Step(60);  // the dynamic bits settle and fall asleep before the trigger arrives
  EXPECT_TRUE(dynamicBit->IsSleeping());

  Node* trigger = MovingTrigger({-1.5f, 0.025f, 0}, 0.1f);
  for (int i = 0; i <= 150; ++i) {
    trigger->SetPosition({-1.5f + i * 0.02f, 0.025f, 0});
    Step();
  }
  auto* tlog = trigger->GetComponent<ContactLog>();
  for (const char* name : {"dynamic", "kinematic", "static"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tlog->Count(std::string("enter:") + name), 1);
    EXPECT_EQ(tlog->Count(std::string("exit:") + name), 1);
  }
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> triggerEvents;
    for (auto& e : logs[i]->events)
      if (e.rfind("hit:", 0) != 0) triggerEvents.push_back(e);
    auto expected =
        i < 3 ? std::vector<std::string>{"enter:trigger", "exit:trigger"} : std::vector<std::string>{};
    EXPECT_EQ(triggerEvents, expected) << "object " << i;
  }
  EXPECT_EQ(tlog->Count("enter:ground"), 1);  // the trigger's body makes the static ground count
  EXPECT_EQ(tlog->Count("exit:ground"), 0);
  // The trigger pushed nothing.
  EXPECT_NEAR(dynamicBit->GetNode().Position().x, -0.5f, 1e-4f);
}

TEST_F(PhysicsContacts, StaticTriggerAndStaticColliderDoNotReport) {
  Node* zone = engine.CreateNode("zone");
  auto* s = zone->AddComponent<SphereCollider>();
  s->SetTrigger(true);
  auto* log = zone->AddComponent<ContactLog>();
  Ground();
  Step(5);
  EXPECT_TRUE(log->events.empty());
}

TEST_F(PhysicsContacts, ExitIsReportedWhenABodyInsideIsDespawnedOrDestroyed) {
  Ground();
  Node* trigger = MovingTrigger({0, 0.025f, 0}, 0.2f);
  auto* tlog = trigger->GetComponent<ContactLog>();
  Rigidbody* a = Bit("a", {0, 0.025f, 0});
  Rigidbody* b = Bit("b", {0.1f, 0.025f, 0});
  auto* alog = a->GetNode().AddComponent<ContactLog>();
  Step(2);
  EXPECT_EQ(tlog->Count("enter:a"), 1);
  EXPECT_EQ(tlog->Count("enter:b"), 1);

  a->GetNode().SetActive(false);        // despawned into a pool
  EXPECT_EQ(tlog->Count("exit:a"), 1);  // at once, while the collider still exists
  EXPECT_EQ(alog->Count("exit:trigger"), 1);
  Step(3);
  EXPECT_EQ(tlog->Count("exit:a"), 1);

  a->GetNode().SetActive(true);  // spawned again, still inside
  Step();
  EXPECT_EQ(tlog->Count("enter:a"), 2);

  engine.Destroy(&b->GetNode());
  Step();
  EXPECT_EQ(tlog->Count("exit:b"), 1);
  Step(3);
  EXPECT_EQ(tlog->Count("exit:b"), 1);
}

TEST_F(PhysicsContacts, TriggerCallbacksMayDespawnWhatEnteredThem) {
  // A destroyer that despawns whatever enters, beside a second trigger the same bit is inside.
  Ground();
  Node* destroyer = MovingTrigger({0, 0.025f, 0}, 0.1f);
  destroyer->AddComponent<Despawner>();
  Node* zone = MovingTrigger({0.05f, 0.025f, 0}, 0.1f);
  zone->SetName("zone");
  Step();
  Rigidbody* bit = Bit("bit", {0.02f, 0.025f, 0});
  Step();
  auto* zlog = zone->GetComponent<ContactLog>();
  EXPECT_EQ(destroyer->GetComponent<Despawner>()->swallowed, 1);
  EXPECT_FALSE(bit->GetNode().ActiveSelf());
  // The zone never heard of the bit or heard both enter and exit, in that order.
  int enters = zlog->Count("enter:bit"), exits = zlog->Count("exit:bit");
  EXPECT_EQ(enters, exits);
  EXPECT_LE(enters, 1);
}

TEST_F(PhysicsContacts, DetachingABodyInsideATriggerIsNotAnExit) {
  Ground();
  Node* piece = engine.CreateNode("piece");
  Rigidbody* bit = Bit("bit", {0, 0.025f, 0}, 0, piece);
  bit->SetKinematic(true);
  Node* killer = MovingTrigger({0.5f, 0.025f, 0}, 0.1f);
  auto* detacher = killer->AddComponent<Detacher>();
  detacher->killedRoot = engine.CreateNode("KilledAnimRoot");
  Step(2);
  killer->SetPosition({0.05f, 0.025f, 0});
  Step(5);
  auto* log = killer->GetComponent<ContactLog>();
  EXPECT_EQ(bit->GetNode().Parent(), detacher->killedRoot);
  EXPECT_FALSE(bit->IsKinematic());
  EXPECT_EQ(log->Count("enter:bit"), 1);
  EXPECT_EQ(log->Count("exit:bit"), 0);
}

TEST_F(PhysicsContacts, CollisionEnterReportsTheOtherColliderAndTheContact) {
  Node* ground = Ground();
  auto* glog = ground->AddComponent<ContactLog>();
  Rigidbody* bit = Bit("bit", {0, 0.3f, 0});
  auto* blog = bit->GetNode().AddComponent<ContactLog>();
  Step(60);
  EXPECT_EQ(blog->events, std::vector<std::string>{"hit:ground"});
  EXPECT_EQ(glog->events, std::vector<std::string>{"hit:bit"});
  ASSERT_EQ(blog->hits.size(), 1u);
  const Collision& c = blog->hits[0];
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(c.node, ground);
  EXPECT_NEAR(c.point.y, 0, 0.01f);
  EXPECT_GT(c.normal.y, 0.9f);            // toward the receiver, the bit
  EXPECT_GT(c.relativeVelocity.y, 1.0f);  // the bit was falling onto the ground
  EXPECT_LT(glog->hits[0].normal.y, -0.9f);
  EXPECT_EQ(glog->hits[0].rigidbody, bit);

  // Two kinematic bodies, or a kinematic body and a static one, do not collide.
  Rigidbody* k = Bit("k", {1, 0.02f, 0});
  k->SetKinematic(true);
  auto* klog = k->GetNode().AddComponent<ContactLog>();
  Step(5);
  EXPECT_TRUE(klog->events.empty());
}

TEST_F(PhysicsContacts, GrowingTriggerRadiusReportsNewOverlaps) {
  Ground();
  Node* t = MovingTrigger({0, 0.1f, 0}, 0.05f);
  Bit("near", {0.2f, 0.025f, 0});
  Step(2);
  auto* log = t->GetComponent<ContactLog>();
  EXPECT_EQ(log->Count("enter:near"), 0);
  t->GetComponent<SphereCollider>()->SetRadius(0.25f);
  Step();
  EXPECT_EQ(log->Count("enter:near"), 1);
  t->GetComponent<SphereCollider>()->SetRadius(0.05f);
  Step();
  EXPECT_EQ(log->Count("exit:near"), 1);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// Counts enters minus exits per other collider; every enter must be closed by one exit.
class Balance : public Component {
  ZARN_COMPONENT(Balance)

 public:
  std::map<const Collider*, int> open;
  std::map<const Collider*, std::string> names;  // the colliders may be gone by the time we look
  int violations = 0;
  int enters = 0;
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    names[&other] = other.GetNode().Name();
    if (++open[&other] != 1) ++violations;
  }
  void OnTriggerExit(Collider& other) override {
    if (--open[&other] != 0) ++violations;
  }
};

TEST_F(PhysicsContacts, ChurnKeepsEveryEnterPairedWithOneExit) {
  // Pool-like churn around two moving triggers: despawn, respawn, layer flips, kinematic flips,
  // re-parenting and destruction, all while inside. Every enter must be closed by exactly one exit.
  Ground();
  Node* a = MovingTrigger({0, 0.05f, 0}, 0.3f);
  Node* b = MovingTrigger({0.3f, 0.05f, 0}, 0.2f);
  auto* ba = a->AddComponent<Balance>();
  auto* bb = b->AddComponent<Balance>();
  Node* other = engine.CreateNode("other");
  std::vector<Rigidbody*> bits;
  for (int i = 0; i < 120; ++i)
    bits.push_back(Bit("bit", {(i % 12) * 0.06f - 0.3f, 0.025f + (i / 12) * 0.05f, 0}));
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int frame = 0; frame < 300; ++frame) {
    a->SetPosition({0.4f * std::sin(frame * 0.05f), 0.05f, 0});
    b->SetPosition({0.3f, 0.05f + 0.1f * std::cos(frame * 0.07f), 0.1f * std::sin(frame * 0.03f)});
    for (int k = 0; k < 6; ++k) {
      Rigidbody* rb = bits[next() % bits.size()];
      if (!rb) continue;
      Node& n = rb->GetNode();
      switch (next() % 6) {
        case 0:
          n.SetActive(!n.ActiveSelf());
          break;
        case 1:
          n.SetLayer(n.Layer() == 0 ? 3 : 0);
          break;
        case 2:
          rb->SetKinematic(!rb->IsKinematic());
          break;
        case 3:
          n.SetParent(n.Parent() ? nullptr : other);
          break;
        case 4:
          n.SetPosition({(next() % 100) * 0.01f - 0.5f, 0.3f, 0});
          break;
        case 5:
          if (next() % 8 == 0) {
            for (auto*& p : bits)
              if (p == rb) p = nullptr;
            engine.Destroy(&n);
          }
          break;
      }
    }
    Physics::IgnoreLayerCollision(3, frame % 2 ? 0 : 3);
    Step();
    ASSERT_EQ(ba->violations, 0) << "frame " << frame;
    ASSERT_EQ(bb->violations, 0) << "frame " << frame;
  }
  for (Rigidbody* rb : bits)
    if (rb) rb->GetNode().SetActive(false);
  Step();
  for (auto* bal : {ba, bb})
    for (auto& [c, n] : bal->open)
      if (bal->names[c] == "bit") {
        EXPECT_EQ(n, 0);
      }
  EXPECT_EQ(ba->violations + bb->violations, 0);
  EXPECT_GT(ba->enters, 100);  // the churn really happened inside the triggers
  EXPECT_GT(bb->enters, 30);
}

}  // namespace
}  // namespace zarn
