#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/log/log.h"

namespace zarn {
namespace {

SolverLevers g_defaultLevers;

// The engine's world, made on first use; it deletes itself when the engine shuts down.
struct EngineWorld {
  PhysicsWorld* world = nullptr;
};

// Pairs Bullet should consider: layers first, then the reporting rule. Kinematic and static
// objects never pair with each other, so resting kinematic bits of an animated piece cost nothing.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 =
        static_cast<PhysObject*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* o1 =
        static_cast<PhysObject*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    // Objects of a plain world (the benchmark's) carry no PhysObject: the same rule by their flags.
    if (!o0 || !o1)
      return !static_cast<btCollisionObject*>(p0->m_clientObject)->isStaticOrKinematicObject() ||
             !static_cast<btCollisionObject*>(p1->m_clientObject)->isStaticOrKinematicObject();
    if (o0->body && o0->body == o1->body) return false;
    if (o0->kind == PhysObject::Kind::Trigger || o1->kind == PhysObject::Kind::Trigger)
      return o0->body != nullptr || o1->body != nullptr;
    return o0->Dynamic() || o1->Dynamic();
  }
};

// Bullet's near callback asks the dispatcher (a virtual call) before it does anything; asking the two
// objects first skips the pairs of resting bits with the ground at a quarter of the cost.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!a->isActive() && !b->isActive()) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

btTransform PoseOf(const Node& n, Vec3 center) {
  Vec3 p = center == Vec3::Zero() ? n.Position() : n.TransformPoint(center);
  return btTransform(ToBt(n.Rotation()), ToBt(p));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bullet set-up

void ZarnDynamicsWorld::StepFixed(btScalar frameDt, int substeps) {
  // One kinematic velocity and one force accumulation for the whole frame step, as Bullet's own
  // fixed-substep loop does, but with an exact substep count whatever the step length.
  const btScalar sub = frameDt / btScalar(substeps);
  saveKinematicState(frameDt);
  applyGravity();
  for (int i = 0; i < substeps;) {
    const bool coarse = !_tallAwake && _awakeDynamic >= _coarseAwake && i + _coarse <= substeps;
    const int n = coarse ? _coarse : 1;
    internalSingleStepSimulation(sub * btScalar(n));
    _mergedSubsteps += n - 1;
    i += n;
  }
  clearForces();
}

void ZarnDynamicsWorld::SetEarlyExit(btScalar threshold, int tallStack) {
  _earlyExit = threshold;
  _tallStack = tallStack;
}

void ZarnDynamicsWorld::SetIterations(int iterations, int tallStackIterations) {
  _iterations = iterations;
  _tallStackIterations = tallStackIterations;
}

bool ZarnDynamicsWorld::Quiet() {
  // With every dynamic body asleep, Bullet's islands would only keep them asleep and the solver
  // would get nothing, unless an awake kinematic body that pushes touches one: that wakes it.
  if (!_skipQuiet || _awakeDynamic > 0) return false;
  btDispatcher* dispatcher = getDispatcher();
  for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* b0 = m->getBody0();
    const btCollisionObject* b1 = m->getBody1();
    auto pushes = [](const btCollisionObject* k, const btCollisionObject* other) {
      return k->isKinematicObject() && k->getActivationState() != ISLAND_SLEEPING &&
             k->hasContactResponse() && !other->isStaticOrKinematicObject();
    };
    if (pushes(b0, b1) || pushes(b1, b0)) return false;
  }
  return m_constraints.size() == 0;
}

void ZarnDynamicsWorld::calculateSimulationIslands() {
  // Decided after this substep's collision detection, before anything could wake a body.
  _quiet = Quiet();
  if (_quiet) {
    ++_quietSubsteps;
    return;
  }
  btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void ZarnDynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  if (_quiet) {
    _tallAwake = false;
    return;
  }
  // Decided on this substep's fresh contacts, so a stack is never solved short even in the step
  // that first touches it.
  const bool tall = _tallStack > 0 && TallStackAwake(_tallStack);
  _tallAwake = tall;
  info.m_leastSquaresResidualThreshold = tall ? btScalar(0) : _earlyExit;
  info.m_numIterations = tall ? _tallStackIterations : _iterations;
  btDiscreteDynamicsWorld::solveConstraints(info);
}

bool ZarnDynamicsWorld::TallStackAwake(int height) {
  // One support per body from the manifolds between two dynamic bodies (the upper one rests on the
  // lower one when they are more above each other than beside), then a bounded walk down from each
  // awake body.
  const int objects = m_collisionObjects.size();
  _below.resize(objects);
  for (int i = 0; i < objects; ++i) _below[i] = -1;
  btDispatcher* dispatcher = getDispatcher();
  const int manifolds = dispatcher->getNumManifolds();
  bool any = false;
  for (int i = 0; i < manifolds; ++i) {
    // A manifold exists from the moment two bounding boxes touch, before its first point: a stack
    // settling onto itself counts from its first substep.
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* b0 = m->getBody0();
    const btCollisionObject* b1 = m->getBody1();
    if (b0->isStaticOrKinematicObject() || b1->isStaticOrKinematicObject()) continue;
    if (!b0->isActive() && !b1->isActive()) continue;
    // Which one is on top by their centres: a first contact's normal can point anywhere.
    const btVector3 d = b0->getWorldTransform().getOrigin() - b1->getWorldTransform().getOrigin();
    if (d.y() * d.y() < btScalar(0.5) * d.length2()) continue;  // side by side
    if (d.y() > 0)
      _below[b0->getWorldArrayIndex()] = b1->getWorldArrayIndex();
    else
      _below[b1->getWorldArrayIndex()] = b0->getWorldArrayIndex();
    any = true;
  }
  if (!any) return false;
  for (int i = 0; i < objects; ++i) {
    if (_below[i] < 0 || !m_collisionObjects[i]->isActive()) continue;
    int n = 2;
    for (int j = _below[_below[i]]; j >= 0 && n < height; j = _below[j]) ++n;
    if (n >= height) return true;
  }
  return false;
}

void ZarnDynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
  // A sleeping body has no velocity: damping and predicting it changes nothing. The awake ones are
  // counted for Quiet().
  _awakeDynamic = 0;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
    ++_awakeDynamic;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void ZarnDynamicsWorld::updateActivationState(btScalar timeStep) {
  // Bullet's pass, minus sleeping bodies: for them it only zeroes velocities that are zero already
  // (every call that gives a body velocity wakes it first).
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() == ISLAND_SLEEPING) continue;
    body->updateDeactivation(timeStep);
    if (body->wantsSleeping()) {
      if (body->isStaticOrKinematicObject()) {
        body->setActivationState(ISLAND_SLEEPING);
      } else if (body->getActivationState() == ACTIVE_TAG) {
        body->setActivationState(WANTS_DEACTIVATION);
      }
    } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
      body->setActivationState(ACTIVE_TAG);
    }
  }
}

void BulletTuning::ApplyGlobals() {
  gDbvtMargin = kMargin;
  gContactBreakingThreshold = kMargin;
  gDeactivationTime = kDeactivationTime;
}

void BulletTuning::Configure(btDiscreteDynamicsWorld& world, float residualThreshold) {
  btContactSolverInfo& info = world.getSolverInfo();
  info.m_numIterations = kSolverIterations;
  info.m_leastSquaresResidualThreshold = residualThreshold;
  info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
  world.setForceUpdateAllAabbs(false);
}

int BulletTuning::Substeps(float dt) {
  return std::max(1, static_cast<int>(std::lround(dt / Physics::kSubstep)));
}

BulletStack::BulletStack() {
  BulletTuning::ApplyGlobals();
  world = std::make_unique<ZarnDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  BulletTuning::Configure(*world);
  world->SetEarlyExit(BulletTuning::kResidualThreshold, BulletTuning::kTallStack);
  world->SetIterations(BulletTuning::kSolverIterations, BulletTuning::kTallStackIterations);
  world->SetCoarseSubsteps(BulletTuning::kCoarseSubsteps, BulletTuning::kCoarseAwake);
  dispatcher.setNearCallback(NearCallback);
  boxSphere.m_swapped = true;
  dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
  filter = std::make_unique<PairFilter>();
  world->getPairCache()->setOverlapFilterCallback(filter.get());
}

BulletStack::~BulletStack() { world.reset(); }

// ---------------------------------------------------------------------------------------------
// PhysObject

PhysObject::~PhysObject() {
  delete bt;
  delete ownShape;
}

Collider* PhysObject::ColliderFor(int childIndex) const {
  if (kind != Kind::Body) return collider;
  if (collider) return collider;
  if (childIndex >= 0 && childIndex < static_cast<int>(children.size())) return children[childIndex];
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// World lifetime

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
  EngineWorld& slot = engine.State<EngineWorld>();
  if (!slot.world) {
    slot.world = new PhysicsWorld(engine);
    engine.AddSystem(slot.world, 0);
  }
  return *slot.world;
}

PhysicsWorld* PhysicsWorld::Find(const Engine& engine) {
  const EngineWorld* slot = engine.FindState<EngineWorld>();
  return slot ? slot->world : nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
  Engine* e = Engine::Current();
  return e ? &Of(*e) : nullptr;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : _engine(engine) {
  SetLevers(g_defaultLevers);
  _world->setGravity(ToBt(_gravity));
  _layerNames[0] = "Default";
  for (auto& m : _matrix) m = 0xFFFFFFFFu;
  _records.reserve(1024);
  _events.reserve(256);
  _objects.reserve(1024);
}

PhysicsWorld::~PhysicsWorld() {
  for (PhysObject* o : _objects) {
    _world->removeRigidBody(o->bt);
    o->listIndex = -1;
  }
}

void PhysicsWorld::OnShutdown() {
  _engine.State<EngineWorld>().world = nullptr;
  delete this;
}

// ---------------------------------------------------------------------------------------------
// Layers and settings

int PhysicsWorld::NameToLayer(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (_layerNames[i] == name) return i;
  return -1;
}

void PhysicsWorld::SetDefaultLevers(const SolverLevers& levers) { g_defaultLevers = levers; }

void PhysicsWorld::SetLevers(const SolverLevers& levers) {
  _levers = levers;
  _world->SetEarlyExit(levers.residualThreshold, levers.tallStack);
  _world->SetSkipQuiet(levers.skipQuietSubsteps);
  _world->SetIterations(levers.iterations, levers.tallStackIterations);
  _world->SetCoarseSubsteps(std::max(1, levers.coarseSubsteps), levers.coarseAwake);
  gDeactivationTime = levers.deactivationTime;
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer > 31) {
    Log::Error("Physics", "SetLayerName: layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  _layerNames[layer] = std::move(name);
}

void PhysicsWorld::SetCollisionMatrix(const uint32_t rows[32]) {
  for (int i = 0; i < 32; ++i) _matrix[i] = rows[i];
  // Keep it symmetric: a pair collides only when both rows allow it.
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j)
      if (!((_matrix[j] >> i) & 1u)) _matrix[i] &= ~(1u << j);
  for (PhysObject* o : _objects) ApplyFilter(o);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Physics", "IgnoreLayerCollision: layers must be 0..31");
    return;
  }
  uint32_t rows[32];
  for (int i = 0; i < 32; ++i) rows[i] = _matrix[i];
  if (collide) {
    rows[a] |= 1u << b;
    rows[b] |= 1u << a;
  } else {
    rows[a] &= ~(1u << b);
    rows[b] &= ~(1u << a);
  }
  SetCollisionMatrix(rows);
}

void PhysicsWorld::SetGravity(Vec3 g) {
  _gravity = g;
  _world->setGravity(ToBt(g));
  for (PhysObject* o : _objects)
    if (o->Dynamic() && !o->body->UseGravity()) o->bt->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::FilterOf(const PhysObject* o, int& group, int& mask) const {
  group = 0;
  mask = 0;
  int layer;
  if (o->kind == PhysObject::Kind::Body) {
    if (!o->body->DetectCollisions() || (!o->collider && o->children.empty())) return;
    layer = o->body->GetNode().Layer();
  } else {
    if (!o->collider || (o->body && !o->body->DetectCollisions())) return;
    layer = o->collider->GetNode().Layer();
  }
  group = static_cast<int>(1u << layer);
  mask = static_cast<int>(_matrix[layer]);
}

void PhysicsWorld::ApplyFilter(PhysObject* o) {
  if (!o->InWorld()) return;
  btBroadphaseProxy* proxy = o->bt->getBroadphaseHandle();
  int group, mask;
  FilterOf(o, group, mask);
  if (proxy->m_collisionFilterGroup == group && proxy->m_collisionFilterMask == mask) return;
  proxy->m_collisionFilterGroup = group;
  proxy->m_collisionFilterMask = mask;
  // Editing the proxy alone leaves stale pairs; a new proxy drops them and finds the new ones.
  _world->refreshBroadphaseProxy(o->bt);
  o->movedStep = _step;
  if (o->kind != PhysObject::Kind::Static) o->bt->activate(true);
}

// ---------------------------------------------------------------------------------------------
// Objects in the world

void PhysicsWorld::AddObject(PhysObject* o) {
  int group, mask;
  FilterOf(o, group, mask);
  _world->addRigidBody(o->bt, group, mask);
  o->listIndex = static_cast<int>(_objects.size());
  o->movedStep = _step;
  _objects.push_back(o);
}

void PhysicsWorld::RemoveObject(PhysObject* o) {
  if (!o->InWorld()) return;
  _world->removeRigidBody(o->bt);
  int i = o->listIndex;
  PhysObject* last = _objects.back();
  _objects[i] = last;
  last->listIndex = i;
  _objects.pop_back();
  o->listIndex = -1;
}

void PhysicsWorld::QueueCollider(Collider* c) {
  if (c->_pendingIndex >= 0) return;
  c->_pendingIndex = static_cast<int>(_pendingColliders.size());
  _pendingColliders.push_back(c);
}

void PhysicsWorld::UnqueueCollider(Collider* c) {
  if (c->_pendingIndex < 0) return;
  _pendingColliders[c->_pendingIndex] = nullptr;
  c->_pendingIndex = -1;
}

void PhysicsWorld::QueueBody(Rigidbody* b) {
  PhysObject* o = b->_object.get();
  if (o->pendingIndex >= 0) return;
  o->pendingIndex = static_cast<int>(_pendingBodies.size());
  _pendingBodies.push_back(b);
}

void PhysicsWorld::UnqueueBody(Rigidbody* b) {
  PhysObject* o = b->_object.get();
  if (o->pendingIndex < 0) return;
  _pendingBodies[o->pendingIndex] = nullptr;
  o->pendingIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// Component hooks

void PhysicsWorld::ColliderEnabled(Collider* c) {
  if (c->_id == 0) c->_id = _nextColliderId++;
  QueueCollider(c);
}

void PhysicsWorld::ColliderDisabled(Collider* c) {
  ReleaseContacts(c);
  UnqueueCollider(c);
  DetachCollider(c);
}

void PhysicsWorld::DetachCollider(Collider* c) {
  if (c->_object) RemoveObject(c->_object.get());
  Rigidbody* b = c->_body;
  if (!b) return;
  PhysObject* bo = b->_object.get();
  std::erase(bo->attached, c);
  if (!c->IsTrigger() || c->_childIndex >= 0 || bo->collider == c) {
    // The body's shape references this collider's shape: out of the world until rebuilt.
    RemoveObject(bo);
    if (b->IsActiveAndEnabled()) QueueBody(b);
  }
  c->_body = nullptr;
  c->_childIndex = -1;
}

void PhysicsWorld::ColliderShapeChanged(Collider* c) {
  c->_shapeDirty = true;
  if (c->_body) {
    PhysObject* bo = c->_body->_object.get();
    if (!c->IsTrigger()) {
      RemoveObject(bo);
      QueueBody(c->_body);
      return;
    }
  }
  if (c->_object && c->_object->InWorld()) {
    RemoveObject(c->_object.get());
    QueueCollider(c);
  }
}

void PhysicsWorld::ColliderFilterChanged(Collider* c) {
  if (c->_object && c->_object->InWorld()) {
    if ((c->_object->kind == PhysObject::Kind::Trigger) != c->IsTrigger()) {
      ReleaseContacts(c);
      RemoveObject(c->_object.get());
      QueueCollider(c);
    } else {
      ApplyFilter(c->_object.get());
    }
  }
  if (c->_body && c->_body->_object->InWorld()) {
    bool inCompound = c->_childIndex >= 0 || c->_body->_object->collider == c;
    if (inCompound == c->IsTrigger()) {  // trigger flag flipped: rebuild the body
      ReleaseContacts(c);
      RemoveObject(c->_body->_object.get());
      QueueBody(c->_body);
    }
  }
}

void PhysicsWorld::ColliderReparented(Collider* c) {
  if (!c->IsActiveAndEnabled()) return;
  DetachCollider(c);
  QueueCollider(c);
}

void PhysicsWorld::BodyEnabled(Rigidbody* b) {
  if (!b->_object->live) {
    b->_object->live = true;
    ++_liveBodies;
  }
  b->_object->fresh = true;
  QueueBody(b);
}

void PhysicsWorld::BodyDisabled(Rigidbody* b) {
  PhysObject* o = b->_object.get();
  if (o->live) {
    o->live = false;
    --_liveBodies;
  }
  UnqueueBody(b);
  // Its colliders look for a new owner (or become static) unless they go away too.
  std::vector<Collider*>& attached = o->attached;
  while (!attached.empty()) {
    Collider* c = attached.back();
    attached.pop_back();
    ReleaseContacts(c);
    if (c->_object) RemoveObject(c->_object.get());
    c->_body = nullptr;
    c->_childIndex = -1;
    if (c->IsActiveAndEnabled()) QueueCollider(c);
  }
  o->children.clear();
  o->collider = nullptr;
  RemoveObject(o);
  o->fresh = true;
}

void PhysicsWorld::BodyRebuild(Rigidbody* b) {
  PhysObject* o = b->_object.get();
  if (!o->InWorld() && o->pendingIndex < 0) return;
  // Contact records stay: pairs that still touch after the rebuild report nothing new.
  RemoveObject(o);
  for (Collider* c : o->attached)
    if (c->_object) RemoveObject(c->_object.get());
  QueueBody(b);
}

void PhysicsWorld::BodyFilterChanged(Rigidbody* b) {
  PhysObject* o = b->_object.get();
  ApplyFilter(o);
  for (Collider* c : o->attached)
    if (c->_object) ApplyFilter(c->_object.get());
}

void PhysicsWorld::BodyPropertiesChanged(Rigidbody* b) {
  if (b->_object->InWorld()) b->ApplyProperties();
}

// ---------------------------------------------------------------------------------------------
// Building

void PhysicsWorld::EnsureShape(Collider* c, Vec3 scale) {
  if (c->_shape && !c->_shapeDirty && scale == c->_shapeScale) return;
  Vec3 abs{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  Vec3 dims;
  int axis = 1;
  c->ScaledDims(abs, dims, axis);
  delete c->_shape;
  switch (c->ShapeKind()) {
    case Collider::Shape::Box:
      c->_shape = new btBoxShape(ToBt(dims));
      break;
    case Collider::Shape::Sphere:
      c->_shape = new btSphereShape(dims.x);
      break;
    case Collider::Shape::Capsule:
      if (axis == 0) {
        c->_shape = new btCapsuleShapeX(dims.x, 2 * dims.y);
      } else if (axis == 2) {
        c->_shape = new btCapsuleShapeZ(dims.x, 2 * dims.y);
      } else {
        c->_shape = new btCapsuleShape(dims.x, 2 * dims.y);
      }
      break;
  }
  c->_dims = dims;
  c->_axis = axis;
  c->_shapeScale = scale;
  c->_shapeDirty = false;
}

void PhysicsWorld::Attach(Collider* c, Rigidbody* b) {
  if (c->_body == b) return;
  DetachCollider(c);
  UnqueueCollider(c);
  c->_body = b;
  b->_object->attached.push_back(c);
}

void PhysicsWorld::ClaimColliders(Rigidbody* b) {
  // Colliders on the body's node and below it, up to a nested active body.
  struct Walk {
    static void Run(PhysicsWorld& w, Rigidbody* b, Node& n, bool root) {
      if (!n.ActiveInHierarchy()) return;
      if (!root) {
        Rigidbody* other = n.GetComponent<Rigidbody>();
        if (other && other->IsActiveAndEnabled()) return;
      }
      for (size_t i = 0; i < n.ComponentCount(); ++i) {
        auto* c = dynamic_cast<Collider*>(n.ComponentAt(i));
        if (c && c->IsActiveAndEnabled()) w.Attach(c, b);
      }
      for (size_t i = 0; i < n.ChildCount(); ++i) Run(w, b, *n.Child(i), false);
    }
  };
  Walk::Run(*this, b, b->GetNode(), true);
}

void PhysicsWorld::BuildBody(Rigidbody* b) {
  if (!b->IsActiveAndEnabled()) return;
  PhysObject* o = b->_object.get();
  Node& node = b->GetNode();
  btVector3 linVel(0, 0, 0), angVel(0, 0, 0);
  int state = ACTIVE_TAG;
  bool keep = !o->fresh && o->bt;
  if (keep) {
    linVel = o->bt->getLinearVelocity();
    angVel = o->bt->getAngularVelocity();
    state = o->bt->getActivationState();
  }
  RemoveObject(o);
  ClaimColliders(b);

  // Shape: a lone collider on the body's own node is used as it is, anything else is a compound.
  Vec3 pos = node.Position();
  Quat rot = node.Rotation();
  Collider* lone = nullptr;
  int solidCount = 0;
  for (Collider* c : o->attached)
    if (!c->IsTrigger()) {
      ++solidCount;
      lone = c;
    }
  if (solidCount != 1 || &lone->GetNode() != &node || !(lone->Center() == Vec3::Zero())) lone = nullptr;
  o->children.clear();
  o->collider = nullptr;
  btCollisionShape* oldOwn = o->ownShape;
  o->ownShape = nullptr;
  btCollisionShape* shape;
  if (lone) {
    EnsureShape(lone, node.LossyScale());
    lone->_childIndex = -1;
    o->collider = lone;
    shape = lone->_shape;
  } else if (solidCount == 0) {
    o->ownShape = new btSphereShape(0.001f);  // never pairs: no group, no mask
    shape = o->ownShape;
  } else {
    auto* compound = new btCompoundShape(false, solidCount);
    Quat inv = rot.Inverse();
    for (Collider* c : o->attached) {
      if (c->IsTrigger()) continue;
      Node& cn = c->GetNode();
      EnsureShape(c, cn.LossyScale());
      Vec3 local = inv * (cn.TransformPoint(c->Center()) - pos);
      Quat localRot = (inv * cn.Rotation()).Normalized();
      c->_childIndex = static_cast<int>(o->children.size());
      o->children.push_back(c);
      compound->addChildShape(btTransform(ToBt(localRot), ToBt(local)), c->_shape);
    }
    o->ownShape = compound;
    shape = compound;
  }
  if (!o->bt) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
    o->bt = new btRigidBody(info);
    o->bt->setUserPointer(o);
  } else {
    o->bt->setCollisionShape(shape);
  }
  delete oldOwn;
  o->node = &node;
  o->dynamic = !b->IsKinematic();
  b->ApplyProperties();
  btTransform t(ToBt(rot), ToBt(pos));
  o->bt->setWorldTransform(t);
  o->bt->setInterpolationWorldTransform(t);
  AddObject(o);
  if (keep && !b->IsKinematic()) {
    o->bt->setLinearVelocity(linVel);
    o->bt->setAngularVelocity(angVel);
    o->bt->forceActivationState(state == ISLAND_SLEEPING ? ISLAND_SLEEPING : ACTIVE_TAG);
  } else {
    // Like new: no velocity, force or sleep state carried over from an earlier life.
    o->bt->setLinearVelocity(btVector3(0, 0, 0));
    o->bt->setAngularVelocity(btVector3(0, 0, 0));
    o->bt->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    o->bt->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    o->bt->clearForces();
    o->bt->setDeactivationTime(0);
    o->preVelocity.setZero();
    o->lastVelocity.setZero();
    o->restPass = 0;
    o->column = 0;
    bool asleep = b->StartAsleep() && !b->IsKinematic() && o->fresh;
    o->bt->forceActivationState(asleep ? ISLAND_SLEEPING : ACTIVE_TAG);
  }
  o->fresh = false;
  o->wasAwake = true;
  o->syncedVersion = node.TransformVersion();
  for (Collider* c : o->attached)
    if (c->IsTrigger()) AddLoose(c);
}

void PhysicsWorld::AddLoose(Collider* c) {
  if (!c->_object) c->_object = std::make_unique<PhysObject>();
  PhysObject* o = c->_object.get();
  RemoveObject(o);
  Node& n = c->GetNode();
  EnsureShape(c, n.LossyScale());
  o->kind = c->IsTrigger() ? PhysObject::Kind::Trigger : PhysObject::Kind::Static;
  o->dynamic = false;
  o->body = c->_body;
  o->collider = c;
  if (!o->bt) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c->_shape);
    o->bt = new btRigidBody(info);
    o->bt->setUserPointer(o);
  } else {
    o->bt->setCollisionShape(c->_shape);
  }
  btRigidBody* r = o->bt;
  r->setMassProps(0, btVector3(0, 0, 0));
  int flags = r->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (o->kind == PhysObject::Kind::Trigger) {
    // Triggers stay awake: a trigger sliding over sleeping bodies must still see them.
    r->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT |
                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
    r->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    r->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    r->forceActivationState(ACTIVE_TAG);
  }
  r->setFriction(c->Friction());
  r->setRestitution(c->Bounciness());
  btTransform t = PoseOf(n, c->Center());
  r->setWorldTransform(t);
  r->setInterpolationWorldTransform(t);
  r->setLinearVelocity(btVector3(0, 0, 0));
  r->setAngularVelocity(btVector3(0, 0, 0));
  AddObject(o);
  o->syncedVersion = n.TransformVersion();
}

void PhysicsWorld::ResolveCollider(Collider* c) {
  if (!c->IsActiveAndEnabled()) return;
  if (c->_body) {
    // A trigger of a body whose own object was taken out (resized, re-filtered).
    if (c->IsTrigger()) AddLoose(c);
    return;
  }
  for (Node* n = &c->GetNode(); n; n = n->Parent()) {
    Rigidbody* rb = n->GetComponent<Rigidbody>();
    if (rb && rb->IsActiveAndEnabled()) {
      // The body claims it while it rebuilds.
      if (rb->_object->InWorld()) BodyRebuild(rb);
      QueueBody(rb);
      return;
    }
  }
  AddLoose(c);
}

void PhysicsWorld::Flush() {
  if (_flushing) return;
  _flushing = true;
  for (int round = 0; round < 4 && (!_pendingBodies.empty() || !_pendingColliders.empty()); ++round) {
    for (size_t i = 0; i < _pendingBodies.size(); ++i) {
      Rigidbody* b = _pendingBodies[i];
      if (!b) continue;
      _pendingBodies[i] = nullptr;
      b->_object->pendingIndex = -1;
      BuildBody(b);
    }
    _pendingBodies.clear();
    for (size_t i = 0; i < _pendingColliders.size(); ++i) {
      Collider* c = _pendingColliders[i];
      if (!c) continue;
      _pendingColliders[i] = nullptr;
      c->_pendingIndex = -1;
      ResolveCollider(c);
    }
    _pendingColliders.clear();
  }
  _flushing = false;
}

void PhysicsWorld::SyncTransforms() {
  Flush();
  // Nodes moved by code since the last step. Backwards: a rebuild re-adds an object at the end.
  for (size_t i = _objects.size(); i-- > 0;) {
    if (i >= _objects.size()) continue;
    PhysObject* o = _objects[i];
    if (o->kind == PhysObject::Kind::Body) {
      SyncBodyIn(o);
    } else {
      SyncLoose(o);
    }
  }
}

void PhysicsWorld::SyncBodyIn(PhysObject* o) {
  Node& n = *o->node;
  uint32_t v = n.TransformVersion();
  if (v == o->syncedVersion) return;
  o->syncedVersion = v;
  o->movedStep = _step;
  bool rescaled = false;
  if (o->collider) {
    rescaled = !(n.LossyScale() == o->collider->_shapeScale);
  } else if (!o->children.empty()) {
    // A compound keeps its children's poses relative to the body; only a rescale rebuilds it
    // (moving a child collider relative to its body is not followed).
    Collider* c0 = o->children[0];
    rescaled = !(c0->GetNode().LossyScale() == c0->_shapeScale);
  }
  if (rescaled) {
    o->fresh = false;
    BuildBody(o->body);
    return;
  }
  btTransform t(ToBt(n.Rotation()), ToBt(n.Position()));
  o->bt->setWorldTransform(t);
  if (!o->body->IsKinematic()) o->bt->setInterpolationWorldTransform(t);
  o->bt->activate(true);
}

void PhysicsWorld::SyncLoose(PhysObject* o) {
  Collider* c = o->collider;
  Node& n = c->GetNode();
  uint32_t v = n.TransformVersion();
  if (v == o->syncedVersion) return;
  o->syncedVersion = v;
  o->movedStep = _step;
  if (!(n.LossyScale() == c->_shapeScale)) {
    AddLoose(c);
    return;
  }
  o->bt->setWorldTransform(PoseOf(n, c->Center()));
  if (o->kind == PhysObject::Kind::Static) _world->updateSingleAabb(o->bt);
}

void PhysicsWorld::WriteBack() {
  for (size_t i = 0; i < _objects.size(); ++i) {
    PhysObject* o = _objects[i];
    if (!o->Dynamic()) continue;
    bool awake = o->bt->getActivationState() != ISLAND_SLEEPING;
    if (!awake && !o->wasAwake) continue;
    o->wasAwake = awake;
    o->column = 0;
    o->preVelocity = o->lastVelocity;
    o->lastVelocity = o->bt->getLinearVelocity();
    const btTransform& t = o->bt->getWorldTransform();
    Node& n = *o->node;
    n.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
    o->syncedVersion = n.TransformVersion();
  }
}

void PhysicsWorld::ReadRests() {
  ++_restPass;
  _restStep = _step;
  auto entry = [this](PhysObject* o) {
    if (o->restPass != _restPass) {
      o->restPass = _restPass;
      o->restFriction = std::numeric_limits<float>::max();
      o->restOn = o->restUnder = nullptr;
      o->restLoose = false;
    }
  };
  for (int i = 0, n = _dispatcher.getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = _dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    const btCollisionObject* b0 = m->getBody0();
    const btCollisionObject* b1 = m->getBody1();
    if (points == 0 || !b0->hasContactResponse() || !b1->hasContactResponse()) continue;
    auto* o0 = static_cast<PhysObject*>(b0->getUserPointer());
    auto* o1 = static_cast<PhysObject*>(b1->getUserPointer());
    const bool d0 = o0 && o0->Dynamic(), d1 = o1 && o1->Dynamic();
    if (!d0 && !d1) continue;
    bool level = true;  // every point's normal near vertical: resting on a face, not leaning
    for (int p = 0; p < points; ++p)
      level = level && std::fabs(m->getContactPoint(p).m_normalWorldOnB.y()) > 0.95f;
    if (d0) entry(o0);
    if (d1) entry(o1);
    if (!level || (!d0 && !b0->isStaticObject()) || (!d1 && !b1->isStaticObject())) {
      // Against a wall, a slope or a moving part: friction alone does not say what happens.
      if (d0) o0->restLoose = true;
      if (d1) o1->restLoose = true;
      continue;
    }
    if (!d0 || !d1) {
      PhysObject* o = d0 ? o0 : o1;
      o->restFriction = std::min(o->restFriction, (d0 ? b1 : b0)->getFriction());
      continue;
    }
    // Two bits, one on the other by their centres.
    const bool upper0 = b0->getWorldTransform().getOrigin().y() > b1->getWorldTransform().getOrigin().y();
    PhysObject* up = upper0 ? o0 : o1;
    PhysObject* down = upper0 ? o1 : o0;
    up->restOn = down;
    up->restFriction = std::min(up->restFriction, down->bt->getFriction());
    down->restUnder = up;
  }
}

int PhysicsWorld::ColumnOf(const PhysObject& o) {
  // A body placed at rest has never been awake: no contacts were ever computed for it. The bodies
  // within a narrow upright prism through it stand for its column (a tower, a wall's stack); the
  // prism must reach static ground, and hold no solid part that moves (a bit knocked loose from a
  // moving piece starts asleep on it).
  struct Count final : btBroadphaseAabbCallback {
    const btCollisionObject* self;
    int n = 1;
    bool ground = false, moving = false;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (other == self || !other->hasContactResponse()) return true;
      if (other->isStaticObject())
        ground = true;
      else if (other->isKinematicObject())
        moving = true;
      else
        ++n;
      return true;
    }
  } count;
  count.self = o.bt;
  btVector3 lo, hi;
  o.bt->getAabb(lo, hi);
  const btVector3 c = (lo + hi) * btScalar(0.5), half = (hi - lo) * btScalar(0.5);
  const btScalar reach = btScalar(2 * kHeldColumn) * half.y();
  _broadphase.aabbTest(btVector3(c.x() - half.x() * 0.2f, c.y() - reach, c.z() - half.z() * 0.2f),
                       btVector3(c.x() + half.x() * 0.2f, c.y() + reach, c.z() + half.z() * 0.2f), count);
  return count.ground && !count.moving ? count.n : kHeldColumn + 1;
}

bool PhysicsWorld::FrictionHolds(PhysObject& o, const btVector3& f) {
  if (!_levers.frictionHolds || !o.Dynamic()) return false;
  const btRigidBody& r = *o.bt;
  // Spheres and capsules roll under any sideways push; only a box rests on a face.
  if (r.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  if (_restStep != _step) ReadRests();
  btScalar friction;
  if (o.restPass == _restPass) {
    if (o.restLoose || o.restFriction > 1e30f) return false;
    int column = 1;
    for (const PhysObject* p = o.restOn; p && column <= kHeldColumn;
         p = p->restPass == _restPass ? p->restOn : nullptr)
      ++column;
    for (const PhysObject* p = o.restUnder; p && column <= kHeldColumn;
         p = p->restPass == _restPass ? p->restUnder : nullptr)
      ++column;
    if (column > kHeldColumn) return false;
    friction = o.restFriction;
  } else if (r.getActivationState() == ISLAND_SLEEPING && !o.letGo) {
    // Asleep since it was placed: on the ground or on bits like itself. A rider let go by its part
    // sleeps where the part left it, maybe in the air: the pull must wake it.
    if (o.column == 0) o.column = ColumnOf(o);
    if (o.column > kHeldColumn) return false;
    friction = r.getFriction();
  } else {
    return false;  // awake and touching nothing: in the air
  }
  const btVector3& g = r.getGravity();
  const btScalar g2 = g.length2();
  if (g2 <= 0 || r.getInvMass() <= 0) return false;
  const btScalar weight = std::sqrt(g2) / r.getInvMass();
  const btVector3 down = g / std::sqrt(g2);
  const btScalar into = f.dot(down);
  const btScalar normal = weight + into;
  if (normal <= 0) return false;
  // A quarter of the friction bound: the solver's friction is not exact, and a held box must not
  // creep. Held up to half the bound, the pull brought in too few bits: over 880 generated levels
  // 91.5 % were won and 55 % reached fever, against 95.7 % and 64 % with a quarter.
  const btScalar limit = btScalar(0.25) * r.getFriction() * friction * normal;
  return (f - down * into).length2() <= limit * limit;
}

void PhysicsWorld::OnPhysicsStep(float dt) {
  if (dt <= 0) return;
  ++_step;
  SyncTransforms();
  _world->StepFixed(dt, BulletTuning::Substeps(dt));
  WriteBack();
  ScanContacts();
  DeliverEvents();
}

}  // namespace zarn
