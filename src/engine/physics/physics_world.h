// The physics world of one engine: a Bullet world tuned for bits 0.05-0.1 units wide, kept in sync
// with the node tree. Internal to the physics module (it includes Bullet); the rest of the engine
// and the game use physics.h, rigidbody.h and collider.h.
//
// Creation: the first Rigidbody, Collider, PhysicsSettings or Physics/LayerMask call of an engine
// creates its world and plugs it in with Engine::AddSystem; the world deletes itself when the engine
// shuts down. Structural changes (bodies and colliders enabled, disabled, resized, re-parented) are
// queued and applied before the next step or query, so a node being switched on or off costs one
// pass however many of its components change.
//
// Each fixed step: queued changes, nodes moved by code -> Bullet; round(dt / 0.005) substeps with
// forces and gravity held over the whole step; awake dynamic bodies -> nodes; contacts found and
// delivered. Contacts: trigger pairs count while a point is penetrating, collision pairs while the
// manifold has a point; a pair whose two objects are both asleep or static keeps its state.
#pragma once

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace zarn {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

/// One Bullet collision object: a body's compound, a static collider or a trigger.
struct PhysObject {
  enum class Kind : uint8_t { Body, Static, Trigger };
  ~PhysObject();

  Kind kind = Kind::Static;
  btRigidBody* bt = nullptr;
  btCollisionShape* ownShape = nullptr;  // compound or placeholder, owned; else a collider's shape
  Rigidbody* body = nullptr;             // Body: itself; Trigger: the attached body, if any
  Node* node = nullptr;                  // Body: the body's node (cached for the per-step passes)
  bool dynamic = false;                  // Body and not kinematic (cached at build)
  Collider* collider = nullptr;          // Static/Trigger: its collider; Body: a lone direct shape
  std::vector<Collider*> children;       // Body: compound child index -> solid collider
  std::vector<Collider*> attached;       // Body: every collider that belongs to it
  uint32_t syncedVersion = 0;            // node TransformVersion last written or read
  uint32_t movedStep = 0;                // step in which code moved it
  int listIndex = -1;                    // in PhysicsWorld::_objects while in the world
  int pendingIndex = -1;                 // Body: in PhysicsWorld::_pendingBodies
  btVector3 preVelocity{0, 0, 0};        // Body: linear velocity before the last step
  btVector3 lastVelocity{0, 0, 0};       // Body: linear velocity after the last step
  // Body: what its contacts showed when last read for PhysicsWorld::FrictionHolds (in pass restPass):
  // the lowest friction of what it rests on, one body it rests on and one resting on it, and
  // whether it touches a moving solid or anything not level (a wall, a slope, a tilted bit).
  uint32_t restPass = 0;
  float restFriction = 0;
  PhysObject* restOn = nullptr;
  PhysObject* restUnder = nullptr;
  bool restLoose = false;
  int column = 0;      // Body: bodies in its column while asleep since placed (0: not counted yet)
  bool letGo = false;  // Body: was kinematic (a part's rider): asleep where it was let go, not placed
  bool wasAwake = false;
  bool fresh = true;  // Body: next add resets velocities, forces and sleep
  bool live = false;  // Body: enabled, counted in PhysicsWorld::LiveBodyCount

  Collider* ColliderFor(int childIndex) const;
  bool Dynamic() const { return dynamic; }
  bool InWorld() const { return listIndex >= 0; }
};

/// Bullet's world with a fixed-substep step that holds forces for the whole frame step, and that
/// does not touch sleeping bodies in the two per-body passes Bullet runs over all of them.
class ZarnDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  /// `substeps` equal substeps; while many bodies are awake and none of them tops a tall stack (as
  /// the last substep found), `coarse` of them are run as one.
  void StepFixed(btScalar frameDt, int substeps);
  /// The solver's early exit: `threshold`, turned off for each substep in which an awake dynamic body
  /// tops a chain of at least `tallStack` dynamic bodies resting on one another (0: never off).
  void SetEarlyExit(btScalar threshold, int tallStack);
  /// Solver iterations: `iterations`, or `tallStackIterations` in a substep with such a stack awake.
  void SetIterations(int iterations, int tallStackIterations);
  /// By this substep's manifolds (bounding boxes touching, points or not yet).
  bool TallStackAwake(int height);
  /// Substeps merged `coarse` at a time while at least `awake` dynamic bodies are awake and no tall
  /// stack is (coarse 1: never).
  void SetCoarseSubsteps(int coarse, int awake) {
    _coarse = coarse;
    _coarseAwake = awake;
  }
  /// Substeps with every dynamic body asleep skip the islands and the solver, which would change
  /// nothing there (off: they run as Bullet runs them).
  void SetSkipQuiet(bool skip) { _skipQuiet = skip; }
  /// Substeps skipped so, since the world was made.
  uint64_t QuietSubsteps() const { return _quietSubsteps; }
  /// Substeps run merged with the next one, since the world was made.
  uint64_t MergedSubsteps() const { return _mergedSubsteps; }

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override;
  void calculateSimulationIslands() override;
  void updateActivationState(btScalar timeStep) override;
  void solveConstraints(btContactSolverInfo& info) override;

 private:
  bool Quiet();

  btAlignedObjectArray<int> _below;  // by world array index: the body this one rests on, or -1
  btScalar _earlyExit = 0;
  int _tallStack = 0;
  int _iterations = 10, _tallStackIterations = 10;  // Bullet's default until set
  bool _skipQuiet = true;
  int _coarse = 1, _coarseAwake = 0;
  bool _quiet = false;     // this substep: nothing awake to solve
  bool _tallAwake = true;  // the last solve had a tall stack awake (true until one ran)
  int _awakeDynamic = 0;   // dynamic bodies not asleep, counted as this substep's motion is predicted
  uint64_t _quietSubsteps = 0;
  uint64_t _mergedSubsteps = 0;
};

/// Bullet settings shared with the benchmark's plain-Bullet sides.
struct BulletTuning {
  // Without a tall stack awake 14 iterations settle what the hole and the ball stir up as 20 did; an
  // awake 10-high tower keeps 20 (with 14 it sinks a millimetre and more before it sleeps). Bits at
  // rest sleep after half a second still.
  static constexpr int kSolverIterations = 14;
  static constexpr int kTallStackIterations = 20;
  static constexpr float kMargin = 0.005f;  // broadphase AABB margin and contact breaking threshold
  static constexpr float kDeactivationTime = 0.5f;
  // The solver stops iterating once the squared residual of an iteration falls below this: resting
  // and slowly pushed bits converge in a few of the 20 iterations; a tall stack still takes them all.
  static constexpr float kResidualThreshold = 3e-7f;
  // Tall stacks keep every iteration: cut short, a 10-high tower sways and settles a few
  // millimetres off (or 1 mm lower) before it sleeps.
  static constexpr int kTallStack = 5;
  // A frame with many bits awake (a field going into the hole, a wall knocked over) runs two 5 ms
  // substeps as one, at half the narrowphase and solver passes. Only then: run in every frame the
  // long substep lost a tenth more generated levels (moving parts and the bits they throw), and a
  // tall stack needs the short one to stand.
  static constexpr int kCoarseSubsteps = 2;
  static constexpr int kCoarseAwake = 120;
  static void ApplyGlobals();
  /// `residualThreshold`: the solver's early exit (0: every iteration runs, Bullet's default).
  static void Configure(btDiscreteDynamicsWorld& world, float residualThreshold = kResidualThreshold);
  static int Substeps(float dt);
};

/// The cost levers a world runs with; the defaults are what ships. The benchmark turns them off in
/// one world beside another to measure each side by side.
struct SolverLevers {
  float residualThreshold = BulletTuning::kResidualThreshold;  ///< 0: all iterations, always
  /// The early exit is off, and the tall stack's iterations run, while an awake stack this many
  /// bodies high is in the world (0: never).
  int tallStack = BulletTuning::kTallStack;
  /// Substeps in which every dynamic body sleeps skip the islands and the solver (same results).
  bool skipQuietSubsteps = true;
  int iterations = BulletTuning::kSolverIterations;
  int tallStackIterations = BulletTuning::kTallStackIterations;  ///< while a tall stack is awake
  /// Seconds a body must stay below the sleeping thresholds before it sleeps (one value for the
  /// whole process: Bullet keeps it global).
  float deactivationTime = BulletTuning::kDeactivationTime;
  /// Substeps run as one while at least `coarseAwake` bodies and no tall stack are awake (1: every
  /// substep on its own).
  int coarseSubsteps = BulletTuning::kCoarseSubsteps;
  int coarseAwake = BulletTuning::kCoarseAwake;
  /// A steady force that static friction holds (PhysicsWorld::FrictionHolds) neither wakes a box
  /// nor restarts its time to sleep: the hole's pull stops keeping the bits around it awake (level
  /// 22's frames cost about half, headless generated levels run 1.5 times as fast). Off, every
  /// force wakes, as Bullet's bodies do.
  bool frictionHolds = true;
  /// Below these speeds (units and radians per second) a body counts as at rest toward sleeping.
  /// Bullet's defaults (0.8, 1) are made for metre-sized bodies: a bit sliding at ten of its widths
  /// a second would count as at rest. Lower than 0.08 or 0.5, a ten-high tower's slow sway keeps
  /// it awake for seconds, and it drifts. Read when a body joins the world.
  float linearSleep = 0.08f, angularSleep = 0.5f;
};

/// Bullet's objects for one world, wired the way every world of ours is: the pair filter (layers;
/// kinematic and static objects never pair), the near callback that skips pairs of two sleeping
/// objects, the exact sphere-box test and the tuning. The benchmark's plain side uses it too, so the
/// wrapper's overhead is measured against the same world.
struct BulletStack {
  BulletStack();
  ~BulletStack();
  BulletStack(const BulletStack&) = delete;
  BulletStack& operator=(const BulletStack&) = delete;

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Spheres against boxes by the exact test instead of the general convex one, whose depth and
  // normal drift on long boxes (the track's ground): a marble far from the box's centre sank
  // into it and was thrown out.
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<ZarnDynamicsWorld> world;
};

class PhysicsWorld final : public EngineSystem {
 public:
  /// The engine's world, created on first use.
  static PhysicsWorld& Of(Engine& engine);
  /// Of the current engine; null when no engine runs.
  static PhysicsWorld* Current();
  /// The engine's world if it has one (makes none).
  static PhysicsWorld* Find(const Engine& engine);

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  // Component hooks.
  void ColliderEnabled(Collider* c);
  void ColliderDisabled(Collider* c);
  void ColliderShapeChanged(Collider* c);
  void ColliderFilterChanged(Collider* c);  // layer or trigger flag
  void ColliderReparented(Collider* c);
  void BodyEnabled(Rigidbody* b);
  void BodyDisabled(Rigidbody* b);
  void BodyRebuild(Rigidbody* b);        // colliders or kinematic flag changed: re-add
  void BodyFilterChanged(Rigidbody* b);  // layer or detectCollisions
  void BodyPropertiesChanged(Rigidbody* b);

  /// Applies queued changes (bodies and colliders enabled, disabled, rebuilt) now.
  void Flush();
  /// Flush plus nodes moved by code since the last step.
  void SyncTransforms();
  void OnPhysicsStep(float dt) override;
  void OnShutdown() override;

  // Layers and settings.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerName(int layer) const { return _layerNames[layer & 31]; }
  void SetLayerName(int layer, std::string name);
  uint32_t LayerMaskOf(int layer) const { return _matrix[layer & 31]; }
  void SetCollisionMatrix(const uint32_t rows[32]);
  void SetLayerCollision(int a, int b, bool collide);
  Vec3 Gravity() const { return _gravity; }
  const SolverLevers& Levers() const { return _levers; }
  void SetLevers(const SolverLevers& levers);
  /// The levers worlds made from now on start with (benchmarks compare whole levels with them off).
  static void SetDefaultLevers(const SolverLevers& levers);
  void SetGravity(Vec3 g);

  // Queries (physics_queries.cpp).
  /// Colliders overlapping any of `count` spheres of one radius, each once.
  int OverlapSpheres(const Vec3* centers, int count, float radius, Collider** results, int capacity, int mask,
                     QueryTriggers t);
  int Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* results, int capacity, bool nearestOnly,
              int mask, QueryTriggers t);
  int BoxCast(Vec3 center, Vec3 half, Vec3 dir, Quat rot, float maxDistance, RaycastHit* results,
              int capacity, bool nearestOnly, int mask, QueryTriggers t);

  ZarnDynamicsWorld& Bt() { return *_world; }
  uint32_t StepCount() const { return _step; }
  /// Rigid bodies enabled in this world (in it, or joining at the next flush).
  int LiveBodyCount() const { return _liveBodies; }
  template <class F>
  void ForEachBody(F&& fn) const {
    for (const PhysObject* o : _objects)
      if (o && o->kind == PhysObject::Kind::Body && o->body) fn(*o->body);
  }
  /// Whether a steady central force `f` on a dynamic body is one its static friction holds: the body
  /// is a box resting flat on level ground or on other bits, in a column at most kHeldColumn high
  /// (a taller one topples under a push each of its bits holds), touching nothing that moves by
  /// itself (by the last step's contacts), and the force's sideways part is well within friction
  /// times the normal force. Such a force moves nothing, so it should not wake the body.
  bool FrictionHolds(PhysObject& o, const btVector3& f);
  /// Contact records alive (for tests and benchmarks).
  size_t ContactRecordCount() const { return _recordCount; }
  /// Synchronous trigger exits for a collider leaving the world (physics_contacts.cpp).
  void ReleaseContacts(Collider* c);

  /// Adds the trigger or static object of an unowned or trigger collider.
  void AddLoose(Collider* c);

 private:
  friend struct PhysObject;
  struct Record {
    Collider* c[2];
    int next[2], prev[2];  // per-collider lists, by side
    uint32_t stamp;
    bool live, trigger, delivered;
  };
  struct Event {
    enum Type : uint8_t { TriggerEnter, TriggerExit, CollisionEnter };
    Type type;
    int record;
    Ref<Collider> a, b;
    Vec3 point, normal;  // normal from b toward a
  };

  void AddObject(PhysObject* o);
  void RemoveObject(PhysObject* o);
  void ApplyFilter(PhysObject* o);
  void BuildBody(Rigidbody* b);
  void ResolveCollider(Collider* c);
  void ClaimColliders(Rigidbody* b);
  void Attach(Collider* c, Rigidbody* b);
  void FilterOf(const PhysObject* o, int& group, int& mask) const;
  void DetachCollider(Collider* c);
  void QueueCollider(Collider* c);
  void UnqueueCollider(Collider* c);
  void QueueBody(Rigidbody* b);
  void UnqueueBody(Rigidbody* b);
  void EnsureShape(Collider* c, Vec3 scale);
  void SyncLoose(PhysObject* o);
  void SyncBodyIn(PhysObject* o);
  void WriteBack();
  void ReadRests();
  int ColumnOf(const PhysObject& o);
  static constexpr int kHeldColumn = 3;

  // physics_contacts.cpp
  void ScanContacts();
  void Touch(Collider* a, Collider* b, bool trigger, const btManifoldPoint& pt, bool swapped);
  int FindRecord(Collider* a, Collider* b) const;
  int NewRecord(Collider* a, Collider* b, bool trigger);
  void FreeRecord(int r);
  void SweepStale();
  void DeliverEvents();
  void SendTrigger(Collider& receiver, Collider& other, bool enter);
  void SendCollision(Collider& receiver, Collider& other, Vec3 point, Vec3 normal);
  bool Frozen(const Collider* c) const;

  Engine& _engine;
  BulletStack _bt;
  btCollisionDispatcher& _dispatcher = _bt.dispatcher;
  btDbvtBroadphase& _broadphase = _bt.broadphase;
  ZarnDynamicsWorld* _world = _bt.world.get();

  std::vector<PhysObject*> _objects;         // in the world, in insertion order up to swaps
  std::vector<Rigidbody*> _pendingBodies;    // nullptr holes allowed
  std::vector<Collider*> _pendingColliders;  // nullptr holes allowed
  std::array<std::string, 32> _layerNames;
  uint32_t _matrix[32];
  Vec3 _gravity{0, -9.81f, 0};
  SolverLevers _levers;
  uint32_t _step = 1;
  uint32_t _restPass = 0, _restStep = 0;  // contacts read for FrictionHolds: pass count, in step
  uint32_t _nextColliderId = 1;
  int _liveBodies = 0;
  bool _flushing = false;

  std::vector<Record> _records;
  int _freeRecord = -1;
  size_t _recordCount = 0;
  std::vector<Event> _events;
  bool _delivering = false;
};

}  // namespace zarn
