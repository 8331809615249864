// Physics frame cost: our wrapper (engine, nodes, components, contact tracking) against plain Bullet
// set up the same way (same tuning, shapes, bodies and step) in the same run, alternating. Each scene
// is timed in thread CPU time over a block of frames; times are per 0.02 s frame. Scenes, N bodies:
//   Asleep     N bits resting apart on the ground, all asleep
//   Towers     30 towers of 10 bits knocked over, the rest asleep
//   Attractor  200 bits pulled every step toward a point circling among them, the rest asleep
// The wrapper/plain ratio is printed in the summary table at the end.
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

enum class Scene { Asleep, Towers, Attractor };

struct BitSpec {
  Vec3 pos;
  bool asleep;
};

// The same layout for both sides: towers first, then the attractor's bits, then a sleeping grid.
std::vector<BitSpec> Layout(Scene scene, int n) {
  std::vector<BitSpec> out;
  if (scene == Scene::Towers) {
    for (int t = 0; t < kTowers; ++t)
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

struct PlainBullet {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<btRigidBody*> bits;

  PlainBullet() {
    BulletTuning::ApplyGlobals();
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    BulletTuning::Configure(*world);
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
    world->stepSimulation(kFrame, 4, Physics::kSubstep);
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

struct Wrapper {
  Engine engine;
  std::vector<Rigidbody*> bits;
  Puller* puller = nullptr;

  Wrapper() {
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

// Builds the scene, lets it reach the state measured, and returns CPU seconds per frame.
template <class Side>
double MeasureScene(Scene scene, int n, double& awake, uint64_t& allocs) {
  const int frames = scene == Scene::Asleep ? 100 : 60;
  auto world = std::make_unique<Side>();
  for (const BitSpec& s : Layout(scene, n)) world->AddBit(s);
  if constexpr (std::is_same_v<Side, PlainBullet>) world->AddGround();
  if constexpr (std::is_same_v<Side, Wrapper>) {
    if (scene == Scene::Attractor) {
      world->puller = world->engine.CreateNode("attractor")->template AddComponent<Puller>();
      world->puller->bodies.assign(world->bits.begin(), world->bits.begin() + kAwake);
    }
  }
  // Towers and pulled bits get half a second to settle into the state the scene measures.
  int warm = scene == Scene::Asleep ? 2 : 25;
  for (int f = 0; f < warm; ++f) world->Frame(scene, f);
  if (scene == Scene::Towers) world->Knock();
  uint64_t a0 = bench::AllocationCount();
  double t0 = ThreadSeconds();
  for (int f = 0; f < frames; ++f) world->Frame(scene, warm + f);
  double t1 = ThreadSeconds();
  allocs += bench::AllocationCount() - a0;
  awake += world->Awake();
  return (t1 - t0) / frames;
}

// Plain Bullet and the wrapper alternate within each iteration, so both see the same machine.
void RunScene(benchmark::State& state, Scene scene) {
  Log::SetStderrEnabled(false);
  const int n = static_cast<int>(state.range(0));
  double plain = 0, wrapper = 0, awakeP = 0, awakeW = 0, bestP = 1e9, bestW = 1e9;
  uint64_t allocsP = 0, allocsW = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    double p = MeasureScene<PlainBullet>(scene, n, awakeP, allocsP);
    double w = MeasureScene<Wrapper>(scene, n, awakeW, allocsW);
    plain += p;
    wrapper += w;
    bestP = std::min(bestP, p * 1000.0);
    bestW = std::min(bestW, w * 1000.0);
    state.SetIterationTime(w);
    ++runs;
  }
  const int frames = scene == Scene::Asleep ? 100 : 60;
  plain *= 1000.0 / runs;
  wrapper *= 1000.0 / runs;
  state.counters["plain_ms"] = plain;
  state.counters["wrapper_ms"] = wrapper;
  state.counters["ratio"] = wrapper / plain;
  state.counters["plain_best_ms"] = bestP;
  state.counters["wrapper_best_ms"] = bestW;
  state.counters["awake_plain"] = awakeP / runs;
  state.counters["awake_wrapper"] = awakeW / runs;
  state.counters["wrapper_allocs_per_frame"] = static_cast<double>(allocsW) / (runs * frames);
  std::string key = std::string(SceneName(scene)) + "/" + std::to_string(n) + "/";
  g_results[key + "plain"] = plain;
  g_results[key + "wrapper"] = wrapper;
  g_results[key + "plainBest"] = bestP;
  g_results[key + "wrapperBest"] = bestW;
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

// The attractor's query: 50-entry sphere overlap among 2,000 sleeping bits.
void BM_Physics_OverlapSphere50(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Wrapper w;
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
  Wrapper w;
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

// Prints the wrapper/plain table once every scene has run.
struct Summary {
  ~Summary() {
    auto& r = g_results;
    if (r.empty()) return;
    std::printf(
        "\nphysics, CPU ms per 0.02 s frame   mean: plain  wrapper  ratio   best: plain  wrapper  ratio\n");
    for (const char* scene : {"asleep", "towers", "attractor"})
      for (int n : {1000, 2000, 4000}) {
        std::string key = std::string(scene) + "/" + std::to_string(n) + "/";
        auto p = r.find(key + "plain"), w = r.find(key + "wrapper");
        if (p == r.end() || w == r.end()) continue;
        double bp = r[key + "plainBest"], bw = r[key + "wrapperBest"];
        std::printf("  %-10s %5d bodies               %7.3f  %7.3f  %5.2f        %7.3f  %7.3f  %5.2f\n",
                    scene, n, p->second, w->second, w->second / p->second, bp, bw, bw / bp);
      }
  }
} g_summary;

}  // namespace
}  // namespace zarn
