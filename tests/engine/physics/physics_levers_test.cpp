// The solver's cost levers and the plain Bullet set-up the benchmark compares the wrapper with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace zarn {
namespace {

// A plain world (no PhysObjects) must pair exactly as the wrapper's: never two objects that are
// both static or kinematic, whatever overlaps.
TEST(PhysicsPlainStack, PairsOnlyWhatADynamicBodyTouches) {
  BulletStack stack;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  auto add = [&](float mass, bool kinematic) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
    bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, shapes.back().get(), inertia));
    if (kinematic) bodies.back()->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    stack.world->addRigidBody(bodies.back().get(), 1, -1);
  };
  add(0, false);  // static
  add(0, false);  // static
  add(0, true);   // kinematic
  add(1, false);  // dynamic, overlapping all three
  stack.world->performDiscreteCollisionDetection();
  btOverlappingPairCache* pairs = stack.world->getPairCache();
  EXPECT_EQ(pairs->getNumOverlappingPairs(), 3);
  for (int i = 0; i < pairs->getNumOverlappingPairs(); ++i) {
    const btBroadphasePair& p = pairs->getOverlappingPairArray()[i];
    const bool dynamic0 = p.m_pProxy0->m_clientObject == bodies[3].get();
    const bool dynamic1 = p.m_pProxy1->m_clientObject == bodies[3].get();
    EXPECT_TRUE(dynamic0 || dynamic1) << "pair " << i << " has no dynamic body";
  }
  for (auto& b : bodies) stack.world->removeRigidBody(b.get());
}

constexpr float kBit = 0.05f;

BoxCollider* AddGround(Engine& engine) {
  Node* g = engine.CreateNode("ground");
  g->SetPosition({0, -0.1f, 0});
  BoxCollider* box = g->AddComponent<BoxCollider>();
  box->SetSize({20, 0.2f, 20});
  return box;
}

// A loose bit with the game's damping.
Rigidbody* AddBit(Engine& engine, Vec3 pos, bool asleep = false,
                  Collider::Shape shape = Collider::Shape::Box) {
  Node* n = engine.CreateNode("bit");
  n->SetPosition(pos);
  auto* rb = n->AddComponent<Rigidbody>();
  rb->SetMass(0.1f);
  rb->SetDrag(-std::log(0.95f));
  rb->SetAngularDrag(-std::log(0.7f));
  if (asleep) rb->SetStartAsleep(true);
  if (shape == Collider::Shape::Sphere)
    n->AddComponent<SphereCollider>()->SetRadius(kBit / 2);
  else
    n->AddComponent<BoxCollider>()->SetSize({kBit, kBit, kBit});
  return rb;
}

// A settled scene in its own engine: four towers of 10 bits, and 40 bits dropped into a pile.
struct Settled {
  std::vector<Vec3> towers;
  float pileTop = 0;
  bool allAsleep = true;
};

Settled Settle(bool earlyExit) {
  Engine engine;
  SolverLevers levers;
  if (!earlyExit) levers.residualThreshold = 0;
  PhysicsWorld::Of(engine).SetLevers(levers);
  AddGround(engine)->SetFriction(0.8f);
  std::vector<Rigidbody*> bits;
  auto bit = [&](Vec3 pos) {
    Rigidbody* rb = AddBit(engine, pos);
    rb->GetNode().GetComponent<BoxCollider>()->SetFriction(0.8f);
    bits.push_back(rb);
  };
  for (int t = 0; t < 4; ++t)
    for (int level = 0; level < 10; ++level) bit({t * 0.2f, 0.025f + level * kBit, 0});
  for (int i = 0; i < 40; ++i) bit({(i % 4) * 0.03f, 0.1f + (i / 4) * 0.06f, 1.0f + (i % 3) * 0.02f});
  for (int f = 0; f < 200; ++f) engine.Tick(0.02);  // 4 s
  Settled out;
  for (size_t i = 0; i < bits.size(); ++i) {
    const Vec3 p = bits[i]->GetNode().Position();
    if (i < 40)
      out.towers.push_back(p);
    else
      out.pileTop = std::max(out.pileTop, p.y);
    out.allAsleep = out.allAsleep && bits[i]->IsSleeping();
  }
  return out;
}

// The solver's early exit changes the cost, not the outcome: towers stand where they were put,
// everything is asleep, and the pile comes to rest as high as with every iteration run.
TEST(PhysicsLevers, EarlyExitKeepsTowersStandingAndEverythingAsleep) {
  const Settled on = Settle(true), off = Settle(false);
  EXPECT_TRUE(on.allAsleep);
  EXPECT_TRUE(off.allAsleep);
  for (int i = 0; i < 40; ++i) {
    EXPECT_NEAR(on.towers[i].y, 0.025f + (i % 10) * kBit, 0.001f) << "tower bit " << i;
    EXPECT_NEAR(on.towers[i].x, (i / 10) * 0.2f, 0.005f) << "tower bit " << i;
  }
  EXPECT_NEAR(on.pileTop, off.pileTop, kBit);
}

// Tall stacks keep every solver iteration; the test that finds them sees stacks, not rows or piles
// of bits side by side, and only awake ones.
TEST(PhysicsLevers, TallStacksAreFoundByTheirHeightWhileAwake) {
  struct Case {
    const char* what;
    int high, wide;
    bool asleep, tall;
  };
  const Case cases[] = {
      {"a stack one short", 4, 1, false, false},       {"a stack of five", 5, 1, false, true},
      {"a row of ten touching", 1, 10, false, false},  {"two-high rows", 2, 10, false, false},
      {"a sleeping stack of ten", 10, 1, true, false},
  };
  for (const Case& c : cases) {
    Engine engine;
    Node* g = engine.CreateNode("ground");
    g->SetPosition({0, -0.1f, 0});
    g->AddComponent<BoxCollider>()->SetSize({20, 0.2f, 20});
    for (int x = 0; x < c.wide; ++x)
      for (int y = 0; y < c.high; ++y) {
        Node* n = engine.CreateNode("bit");
        n->SetPosition({x * kBit, 0.025f + y * kBit, 0});
        auto* rb = n->AddComponent<Rigidbody>();
        rb->SetMass(0.1f);
        rb->SetStartAsleep(c.asleep);
        n->AddComponent<BoxCollider>()->SetSize({kBit, kBit, kBit});
      }
    engine.Tick(0.02);
    EXPECT_EQ(PhysicsWorld::Of(engine).Bt().TallStackAwake(BulletTuning::kTallStack), c.tall) << c.what;
  }
}

// A row of sleeping bits that a kinematic paddle sweeps into and a dropped bit lands on, step by
// step: positions and sleep states, and how many substeps were skipped as quiet.
struct QuietRun {
  std::vector<float> states;  // per frame: x, y, z and asleep of every bit
  uint64_t quiet = 0;
  float pushed = 0;  // farthest a row bit moved along x
  bool asleepAtEnd = true;
};

QuietRun RunQuiet(bool skip) {
  Engine engine;
  SolverLevers levers;
  levers.skipQuietSubsteps = skip;
  PhysicsWorld::Of(engine).SetLevers(levers);
  AddGround(engine);
  std::vector<Rigidbody*> bits;
  auto bit = [&](Vec3 pos, bool asleep) { bits.push_back(AddBit(engine, pos, asleep)); };
  for (int i = 0; i < 12; ++i) bit({i * 0.06f, 0.025f, 0}, true);
  Node* paddle = engine.CreateNode("paddle");
  paddle->SetPosition({-0.3f, 0.05f, 0});
  paddle->AddComponent<Rigidbody>()->SetKinematic(true);
  paddle->AddComponent<BoxCollider>()->SetSize({0.05f, 0.1f, 0.3f});
  QuietRun out;
  for (int f = 0; f < 400; ++f) {
    if (f >= 50 && f < 80) paddle->SetPosition(paddle->Position() + Vec3{0.012f, 0, 0});
    if (f == 80) paddle->SetPosition({-1, 0.05f, 0});
    if (f == 150) bit({0.6f, 0.3f, 0.01f}, false);
    engine.Tick(0.02);
    for (Rigidbody* b : bits) {
      const Vec3 p = b->GetNode().Position();
      out.states.insert(out.states.end(), {p.x, p.y, p.z, b->IsSleeping() ? 1.0f : 0.0f});
    }
  }
  for (int i = 0; i < 12; ++i) out.pushed = std::max(out.pushed, bits[i]->GetNode().Position().x - i * 0.06f);
  for (Rigidbody* b : bits) out.asleepAtEnd = out.asleepAtEnd && b->IsSleeping();
  out.quiet = PhysicsWorld::Of(engine).Bt().QuietSubsteps();
  return out;
}

// Skipping the islands and the solver while every dynamic body sleeps changes nothing: the same
// positions and sleep states, step by step, through a kinematic push that wakes the row, a bit
// landing on it, and the row falling asleep again.
TEST(PhysicsLevers, QuietSubstepsSkippedChangeNothing) {
  const QuietRun on = RunQuiet(true), off = RunQuiet(false);
  EXPECT_GT(on.quiet, 0u);
  EXPECT_EQ(off.quiet, 0u);
  EXPECT_GT(on.pushed, 0.05f) << "the paddle should have woken and pushed the row";
  EXPECT_TRUE(on.asleepAtEnd);
  ASSERT_EQ(on.states.size(), off.states.size());
  size_t firstDiff = on.states.size();
  for (size_t i = 0; i < on.states.size() && firstDiff == on.states.size(); ++i)
    if (on.states[i] != off.states[i]) firstDiff = i;
  EXPECT_EQ(firstDiff, on.states.size()) << "first difference at frame " << firstDiff / (13 * 4);
}

// A shower of 160 bits dropped onto the ground, beside an awake tower of ten or alone: while the
// shower falls its frames merge substeps unless the tower is awake, and either way the bits land
// flat and sleep within 2.5 s and the tower stands.
struct ShowerRun {
  uint64_t mergedWhileFalling = 0;
  bool allAsleep = true;
  float lowest = 1, highest = 0;  // the shower's bits at rest
  std::vector<Vec3> tower;
};

ShowerRun RunShower(bool merge, bool tower) {
  Engine engine;
  SolverLevers levers;
  if (!merge) levers.coarseSubsteps = 1;
  PhysicsWorld::Of(engine).SetLevers(levers);
  AddGround(engine)->SetFriction(0.8f);
  std::vector<Rigidbody*> stack, shower;
  for (int level = 0; tower && level < 10; ++level)
    stack.push_back(AddBit(engine, {-1, 0.025f + level * kBit, 0}));
  for (int i = 0; i < 160; ++i)
    shower.push_back(
        AddBit(engine, {(i % 16) * 0.07f, 0.3f + (i / 16 % 2) * 0.01f, 1.0f + (i / 16) * 0.07f}));
  for (int f = 0; f < 15; ++f) engine.Tick(0.02);  // still falling
  ShowerRun out;
  out.mergedWhileFalling = PhysicsWorld::Of(engine).Bt().MergedSubsteps();
  for (int f = 15; f < 125; ++f) engine.Tick(0.02);
  for (Rigidbody* b : shower) {
    out.lowest = std::min(out.lowest, b->GetNode().Position().y);
    out.highest = std::max(out.highest, b->GetNode().Position().y);
  }
  for (Rigidbody* b : stack) out.tower.push_back(b->GetNode().Position());
  for (auto* list : {&stack, &shower})
    for (Rigidbody* b : *list) out.allAsleep = out.allAsleep && b->IsSleeping();
  return out;
}

TEST(PhysicsLevers, SubstepsMergeOnlyWhileManyBitsAndNoTallStackAreAwake) {
  struct Case {
    const char* what;
    bool merge, tower, merged;
  };
  const Case cases[] = {{"a shower", true, false, true},
                        {"a shower beside an awake tower", true, true, false},
                        {"a shower, merging off", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShowerRun r = RunShower(c.merge, c.tower);
    EXPECT_EQ(r.mergedWhileFalling > 0, c.merged);
    EXPECT_TRUE(r.allAsleep);
    EXPECT_NEAR(r.lowest, 0.025f, 0.002f);
    EXPECT_NEAR(r.highest, 0.025f, 0.002f);
    for (size_t i = 0; i < r.tower.size(); ++i) {
      EXPECT_NEAR(r.tower[i].y, 0.025f + i * kBit, 0.002f) << "tower bit " << i;
      EXPECT_NEAR(r.tower[i].x, -1, 0.01f) << "tower bit " << i;
    }
  }
}

// A steady pull on some bodies each fixed step, as the hole's is.
class SteadyPull : public Component {
  ZARN_COMPONENT(SteadyPull)

 public:
  std::vector<Rigidbody*> bodies;
  Vec3 force;
  void FixedUpdate() override {
    for (Rigidbody* b : bodies) b->AddForce(force);
  }
};

struct PullRun {
  bool woke = false;        // any pulled body awake after the first step
  bool asleepAtEnd = true;  // every pulled body asleep after 2 s
  float moved = 0;          // farthest a body moved sideways
};

// `what`: "box", "sphere", "pair" (two boxes, one on the other), "tower" (ten boxes); "settling box"
// and "settling pair" start awake.
PullRun RunPull(const std::string& what, Vec3 force, bool holds) {
  Engine engine;
  SolverLevers levers;
  levers.frictionHolds = holds;
  levers.linearSleep = 0.05f;
  levers.angularSleep = 0.3f;
  PhysicsWorld::Of(engine).SetLevers(levers);
  AddGround(engine)->SetFriction(0.8f);
  std::vector<Rigidbody*> bodies;
  const int count = what == "tower" ? 10 : what.ends_with("pair") ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    Rigidbody* rb = AddBit(engine, {0, 0.025f + i * kBit, 0}, !what.starts_with("settling"),
                           what == "sphere" ? Collider::Shape::Sphere : Collider::Shape::Box);
    rb->GetNode().GetComponent<Collider>()->SetFriction(0.8f);
    bodies.push_back(rb);
  }
  auto* pull = engine.CreateNode("pull")->AddComponent<SteadyPull>();
  pull->bodies = bodies;
  pull->force = force;
  PullRun out;
  for (int f = 0; f < 100; ++f) {
    engine.Tick(0.02);
    if (f == 0)
      for (Rigidbody* b : bodies) out.woke = out.woke || !b->IsSleeping();
  }
  for (Rigidbody* b : bodies) {
    out.asleepAtEnd = out.asleepAtEnd && b->IsSleeping();
    const Vec3 p = b->GetNode().Position();
    out.moved = std::max(out.moved, std::hypot(p.x, p.z));
  }
  return out;
}

// A steady push that a box's friction holds moves nothing: it neither wakes a box resting on the
// ground nor keeps a settling one awake. Anything it can move still wakes: a sphere rolls, a
// stronger push slides the box, a tower topples.
TEST(PhysicsLevers, PushesFrictionHoldsWakeNothing) {
  const Vec3 weak{0.15f, -0.3f, 0.05f}, strong{0.9f, 0, 0};
  struct Case {
    const char* what;
    Vec3 force;
    bool woke, asleepAtEnd, moves;
  };
  const Case cases[] = {
      {"box", weak, false, true, false},   {"settling box", weak, true, true, false},
      {"pair", weak, false, true, false},  {"settling pair", weak, true, true, false},
      {"sphere", weak, true, false, true}, {"box", strong, true, false, true},
      {"tower", weak, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.force.x > 0.5f ? ", strong push" : ", weak push"));
    const PullRun on = RunPull(c.what, c.force, true), off = RunPull(c.what, c.force, false);
    EXPECT_EQ(on.woke, c.woke);
    EXPECT_EQ(on.asleepAtEnd, c.asleepAtEnd);
    EXPECT_EQ(on.moved > 0.01f, c.moves) << "moved " << on.moved;
    EXPECT_TRUE(off.woke) << "with the lever off every push wakes";
  }
}

}  // namespace
}  // namespace zarn
