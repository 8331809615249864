// Physics frame cost, side by side in one run, alternating within each iteration so every side sees
// the same machine. Sides:
//   stock    Bullet's own world, step and row solvers with the recipe of the physics notes (no
//            early exit), for reference
//   plain    plain Bullet set up as the wrapper sets it up (BulletStack: same world, pair filter,
//            near callback, substeps): wrapper / plain is the wrapper's overhead
//   before   the wrapper with the solver levers off: no early exit (all 20 iterations run), quiet
//            substeps solved as Bullet solves them, every 5 ms substep on its own
//   wrapper  the wrapper as shipped
// Each scene is timed in thread CPU time over a block of frames; times are per 0.02 s frame, mean
// and min over the iterations. Scenes, N bodies:
//   Asleep     N bits resting apart on the ground, all asleep
//   Towers     30 towers of 10 bits knocked over, the rest asleep
//   Attractor  200 bits pulled every step toward a point circling among them, the rest asleep
// BM_Physics_TowersStand checks what the levers cost in stability: 100 towers of 10 left alone for
// 3 s, counting the towers still standing at 3 s and the bits still awake at 3, 5 and 10 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace zarn {
namespace {

constexpr float kBit = 0.05f;
constexpr float kFrame = 0.02f;
constexpr int kTowers = 30;
constexpr int kAwake = 200;
constexpr int kStandTowers = 100;

// Towers (the layout's first bits, 10 each) whose top bit is still within a bit of where it started.
template <class PositionOf>
int StandingTowers(int towers, PositionOf position) {
  int standing = 0;
  for (int t = 0; t < towers; ++t) {
    Vec3 top = position(t * 10 + 9);
    Vec3 start{(t % 6) * 0.3f, kBit * 0.5f + 9 * kBit, 2.0f + (t / 6) * 0.3f};
    Vec3 d = top - start;
    standing += d.x * d.x + d.y * d.y + d.z * d.z < kBit * kBit;
  }
  return standing;
}

enum class Scene { Asleep, Towers, Attractor, Stand };

struct BitSpec {
  Vec3 pos;
  bool asleep;
};

// The same layout for both sides: towers first, then the attractor's bits, then a sleeping grid.
std::vector<BitSpec> Layout(Scene scene, int n) {
  std::vector<BitSpec> out;
  if (scene == Scene::Towers || scene == Scene::Stand) {
    const int towers = scene == Scene::Stand ? kStandTowers : kTowers;
    for (int t = 0; t < towers; ++t)
      for (int level = 0; level < 10; ++level)
        out.push_back({{(t % 6) * 0.3f, kBit * 0.5f + level * kBit, 2.0f + (t / 6) * 0.3f}, false});
  } else if (scene == Scene::Attractor) {
    for (int i = 0; i < kAwake; ++i)
      out.push_back({{(i % 20) * 0.07f - 0.7f, kBit * 0.5f, 2.0f + (i / 20) * 0.07f}, false});
  }
  int grid = 0;
  while (static_cast<int>(out.size()) < n) {
    int x = grid % 60, z = grid / 60;
    out.push_back({{x * 0.1f - 3.0f, kBit * 0.5f, -z * 0.1f - 0.5f}, true});
    ++grid;
  }
  return out;
}

Vec3 AttractorAt(int frame) {
  float a = frame * 0.05f;
  return {0.4f * std::cos(a), 0.0f, 2.35f + 0.2f * std::sin(a)};
}

Vec3 Pull(Vec3 attractor, Vec3 p) {
  Vec3 d = attractor - p;
  return Vec3{d.x, -0.5f, d.z} * 0.2f;
}

// ---------------------------------------------------------------------------------------------

// Plain Bullet, no engine: `Same` is our world as the wrapper builds it (BulletStack: the same pair
// filter, near callback, collision functions, tuning and fixed substeps); `Stock` is Bullet's own
// world and step with only the tuning, for reference.
enum class Plain { Same, Stock };

template <Plain kind>
struct PlainBullet {
  std::unique_ptr<BulletStack> stack;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> stock;
  btDiscreteDynamicsWorld* world = nullptr;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<btRigidBody*> bits;

  PlainBullet() {
    BulletTuning::ApplyGlobals();
    if constexpr (kind == Plain::Same) {
      stack = std::make_unique<BulletStack>();
      world = stack->world.get();
    } else {
      stock = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
      world = stock.get();
      BulletTuning::Configure(*world, 0);  // the recipe as the notes give it: no early exit
    }
    world->setGravity(btVector3(0, -9.81f, 0));
  }
  // The wrapper adds bodies before static colliders in a flush; so does this, for the same order.
  void AddGround() {
    auto* ground = Add(new btBoxShape(btVector3(10, 0.1f, 10)), 0, {0, -0.1f, 0});
    ground->setFriction(0.8f);
    world->addRigidBody(ground, 1, -1);
  }
  ~PlainBullet() {
    for (auto& b : bodies) world->removeRigidBody(b.get());
  }
  btRigidBody* Add(btCollisionShape* shape, float mass, Vec3 pos) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(ToBt(pos));
    bodies.emplace_back(new btRigidBody(info));
    return bodies.back().get();
  }
  void AddBit(const BitSpec& s) {
    btRigidBody* b = Add(new btBoxShape(btVector3(kBit / 2, kBit / 2, kBit / 2)), 0.1f, s.pos);
    b->setFriction(0.8f);
    b->setDamping(0.05f, 0.3f);
    world->addRigidBody(b, 1, -1);
    if (s.asleep) b->forceActivationState(ISLAND_SLEEPING);
    bits.push_back(b);
  }
  void Frame(Scene scene, int frame) {
    if (scene == Scene::Attractor) {
      Vec3 a = AttractorAt(frame);
      for (int i = 0; i < kAwake; ++i) {
        btRigidBody* b = bits[i];
        b->applyCentralForce(ToBt(Pull(a, FromBt(b->getWorldTransform().getOrigin()))));
        b->activate(true);
      }
    }
    if constexpr (kind == Plain::Same) {
      stack->world->StepFixed(kFrame, BulletTuning::Substeps(kFrame));
    } else {
      world->stepSimulation(kFrame, 4, Physics::kSubstep);
    }
  }
  void Knock() {
    for (int t = 0; t < kTowers; ++t) {
      bits[t * 10 + 8]->applyCentralImpulse(btVector3(0.15f, 0, 0.05f));
      bits[t * 10 + 8]->activate(true);  // what AddForce does: a push wakes the body
    }
  }
  int Awake() const {
    int n = 0;
    for (btRigidBody* b : bits) n += b->isActive();
    return n;
  }
  int Standing(int towers) const {
    return StandingTowers(towers, [&](int i) { return FromBt(bits[i]->getWorldTransform().getOrigin()); });
  }
};

// ---------------------------------------------------------------------------------------------

class Puller : public Component {
  ZARN_COMPONENT(Puller)

 public:
  std::vector<Rigidbody*> bodies;
  int frame = 0;
  void FixedUpdate() override {
    Vec3 a = AttractorAt(frame++);
    for (Rigidbody* b : bodies) b->AddForce(Pull(a, b->Position()));
  }
};

// Which levers the wrapper's world runs with.
enum class Levers { Off, Shipped };

template <Levers kLevers>
struct Wrapper {
  Engine engine;
  std::vector<Rigidbody*> bits;
  Puller* puller = nullptr;

  Wrapper() {
    SolverLevers levers;
    if constexpr (kLevers == Levers::Off) {  // and the solver as it was before: 20 iterations, 1 s to sleep
      levers.residualThreshold = 0;
      levers.skipQuietSubsteps = false;
      levers.iterations = levers.tallStackIterations = 20;
      levers.deactivationTime = 1;
      levers.coarseSubsteps = 1;
    }
    PhysicsWorld::Of(engine).SetLevers(levers);
    Node* g = engine.CreateNode("ground");
    g->SetPosition({0, -0.1f, 0});
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize({20, 0.2f, 20});
    box->SetFriction(0.8f);
    bitRoot = engine.CreateNode("bits");
  }
  void AddBit(const BitSpec& s) {
    Node* n = engine.CreateNode("bit", bitRoot);
    n->SetPosition(s.pos);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->SetMass(0.1f);
    rb->SetDrag(-std::log(0.95f));
    rb->SetAngularDrag(-std::log(0.7f));
    rb->SetStartAsleep(s.asleep);
    auto* c = n->AddComponent<BoxCollider>();
    c->SetSize({kBit, kBit, kBit});
    c->SetFriction(0.8f);
    bits.push_back(rb);
  }
  void Frame(Scene, int) { engine.Tick(kFrame); }
  int Awake() const {
    int n = 0;
    for (Rigidbody* b : bits) n += !b->IsSleeping();
    return n;
  }
  void Knock() {
    for (int t = 0; t < kTowers; ++t) bits[t * 10 + 8]->AddForce({0.15f, 0, 0.05f}, ForceMode::Impulse);
  }
  int Standing(int towers) const {
    return StandingTowers(towers, [&](int i) { return bits[i]->Position(); });
  }
  Node* bitRoot = nullptr;
};

// Defined before the summary so that it outlives it.
std::map<std::string, double> g_results;

// Thread CPU time: the machine may be shared, and preemption is not the physics' cost.
double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

const char* SceneName(Scene s) {
  return s == Scene::Asleep ? "asleep" : s == Scene::Towers ? "towers" : "attractor";
}

constexpr const char* kSides[] = {"stock", "plain", "before", "wrapper"};
constexpr int kSideCount = 4;

struct SideStats {
  std::vector<double> ms;  // per iteration
  double awake = 0;
  uint64_t allocs = 0;
  double Mean() const {
    double t = 0;
    for (double m : ms) t += m;
    return ms.empty() ? 0 : t / ms.size();
  }
  double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

template <class Side>
void Populate(Side& world, Scene scene, int n) {
  for (const BitSpec& s : Layout(scene, n)) world.AddBit(s);
  if constexpr (requires { world.AddGround(); }) {
    world.AddGround();
  } else if (scene == Scene::Attractor) {
    world.puller = world.engine.CreateNode("attractor")->template AddComponent<Puller>();
    world.puller->bodies.assign(world.bits.begin(), world.bits.begin() + kAwake);
  }
}

// Builds the scene, lets it reach the state measured, and returns CPU seconds per frame.
template <class Side>
double MeasureScene(Scene scene, int n, SideStats& stats) {
  const int frames = scene == Scene::Asleep ? 100 : 60;
  auto world = std::make_unique<Side>();
  Populate(*world, scene, n);
  // Towers and pulled bits get half a second to settle into the state the scene measures.
  int warm = scene == Scene::Asleep ? 2 : 25;
  for (int f = 0; f < warm; ++f) world->Frame(scene, f);
  if (scene == Scene::Towers) world->Knock();
  uint64_t a0 = bench::AllocationCount();
  double t0 = ThreadSeconds();
  for (int f = 0; f < frames; ++f) world->Frame(scene, warm + f);
  double t1 = ThreadSeconds();
  stats.allocs += bench::AllocationCount() - a0;
  stats.awake += world->Awake();
  stats.ms.push_back((t1 - t0) / frames * 1000.0);
  return (t1 - t0) / frames;
}

void RunScene(benchmark::State& state, Scene scene) {
  Log::SetStderrEnabled(false);
  const int n = static_cast<int>(state.range(0));
  SideStats side[kSideCount];
  for (auto _ : state) {
    MeasureScene<PlainBullet<Plain::Stock>>(scene, n, side[0]);
    MeasureScene<PlainBullet<Plain::Same>>(scene, n, side[1]);
    MeasureScene<Wrapper<Levers::Off>>(scene, n, side[2]);
    state.SetIterationTime(MeasureScene<Wrapper<Levers::Shipped>>(scene, n, side[3]));
  }
  const int frames = scene == Scene::Asleep ? 100 : 60;
  const double runs = static_cast<double>(side[3].ms.size());
  std::string key = std::string(SceneName(scene)) + "/" + std::to_string(n) + "/";
  for (int i = 0; i < kSideCount; ++i) {
    state.counters[std::string(kSides[i]) + "_ms"] = side[i].Mean();
    state.counters[std::string(kSides[i]) + "_min_ms"] = side[i].Min();
    g_results[key + kSides[i]] = side[i].Mean();
    g_results[key + kSides[i] + "Min"] = side[i].Min();
  }
  state.counters["ratio"] = side[3].Mean() / side[1].Mean();
  state.counters["awake_plain"] = side[1].awake / runs;
  state.counters["awake_before"] = side[2].awake / runs;
  state.counters["awake_wrapper"] = side[3].awake / runs;
  state.counters["wrapper_allocs_per_frame"] = static_cast<double>(side[3].allocs) / (runs * frames);
}

void BM_Physics_Asleep(benchmark::State& s) { RunScene(s, Scene::Asleep); }
void BM_Physics_Towers(benchmark::State& s) { RunScene(s, Scene::Towers); }
void BM_Physics_Attractor(benchmark::State& s) { RunScene(s, Scene::Attractor); }

#define PHYSICS_SCENE(fn)             \
  BENCHMARK(fn)                       \
      ->Arg(1000)                     \
      ->Arg(2000)                     \
      ->Arg(4000)                     \
      ->UseManualTime()               \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(5)
PHYSICS_SCENE(BM_Physics_Asleep);
PHYSICS_SCENE(BM_Physics_Towers);
PHYSICS_SCENE(BM_Physics_Attractor);

// Stability of each side's levers: 100 towers of 10 left alone for 3 s.
template <class Side>
void Stand(benchmark::State& state, const char* name) {
  auto world = std::make_unique<Side>();
  Populate(*world, Scene::Stand, kStandTowers * 10);
  double t0 = ThreadSeconds();
  for (int f = 0; f < 150; ++f) world->Frame(Scene::Stand, f);
  double ms = (ThreadSeconds() - t0) / 150 * 1000.0;
  state.counters[std::string(name) + "_standing"] = world->Standing(kStandTowers);
  state.counters[std::string(name) + "_awake_3s"] = world->Awake();
  for (int f = 150; f < 250; ++f) world->Frame(Scene::Stand, f);
  state.counters[std::string(name) + "_awake_5s"] = world->Awake();
  for (int f = 250; f < 500; ++f) world->Frame(Scene::Stand, f);
  state.counters[std::string(name) + "_awake_10s"] = world->Awake();
  state.counters[std::string(name) + "_ms"] = ms;
}

void BM_Physics_TowersStand(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  for (auto _ : state) {
    Stand<PlainBullet<Plain::Same>>(state, "plain");
    Stand<Wrapper<Levers::Off>>(state, "before");
    Stand<Wrapper<Levers::Shipped>>(state, "wrapper");
  }
}
BENCHMARK(BM_Physics_TowersStand)->Iterations(1)->Unit(benchmark::kMillisecond);

// The attractor's query: 50-entry sphere overlap among 2,000 sleeping bits.
void BM_Physics_OverlapSphere50(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Wrapper<Levers::Shipped> w;
  for (const BitSpec& s : Layout(Scene::Asleep, 2000)) w.AddBit(s);
  w.Frame(Scene::Asleep, 0);
  Collider* out[50];
  int found = 0;
  for (auto _ : state) {
    found = Physics::OverlapSphereNonAlloc({-1.0f, 0.025f, -1.0f}, 0.3f, out, 50);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_Physics_OverlapSphere50)->Unit(benchmark::kMicrosecond);

// The level's end probe: a (1,1,1) box swept 100 units down into 2,000 bits, 2-entry buffer.
void BM_Physics_BoxCastDown(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Wrapper<Levers::Shipped> w;
  for (const BitSpec& s : Layout(Scene::Asleep, 2000)) w.AddBit(s);
  w.Frame(Scene::Asleep, 0);
  RaycastHit hits[2];
  int found = 0;
  for (auto _ : state) {
    found = Physics::BoxCastNonAlloc({-1, 1, -1}, {1, 1, 1}, {0, -1, 0}, hits, 2, Quat::Identity(), 100);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_Physics_BoxCastDown)->Unit(benchmark::kMicrosecond);

// Prints the sides' table once every scene has run.
struct Summary {
  ~Summary() {
    auto& r = g_results;
    if (r.empty()) return;
    std::printf(
        "\nphysics, CPU ms per 0.02 s frame, mean (min)\n"
        "  scene      bodies   stock           plain           before          wrapper         "
        "wrapper/plain  wrapper/before\n");
    for (const char* scene : {"asleep", "towers", "attractor"})
      for (int n : {1000, 2000, 4000}) {
        std::string key = std::string(scene) + "/" + std::to_string(n) + "/";
        if (!r.count(key + "wrapper")) continue;
        std::printf("  %-10s %5d", scene, n);
        for (const char* side : kSides) std::printf("   %6.3f (%6.3f)", r[key + side], r[key + side + "Min"]);
        std::printf("   %5.2f          %5.2f\n", r[key + "wrapper"] / r[key + "plain"],
                    r[key + "wrapper"] / r[key + "before"]);
      }
  }
} g_summary;

}  // namespace
}  // namespace zarn
