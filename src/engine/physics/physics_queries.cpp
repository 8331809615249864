// Queries. The sphere overlap walks the broadphase tree and tests each candidate shape exactly with
// closed-form checks (an order of magnitude cheaper than Bullet's contactTest at this density). Rays
// and box sweeps use Bullet's tests with callbacks that filter by layer, trigger flag and the child
// collider of a compound, and stop looking once the caller's buffer is full.
#include <cmath>

#include "engine/log/log.h"
#include "engine/physics/physics_world.h"

namespace zarn {
namespace {

// The final test each query puts to a collider before reporting it. Null is refused here, so a
// failed child lookup can be passed straight in. The layer is the collider's own node's: with mask
// 8, layer 3 gives 8 >> 3 = 1 and passes, while layer 2 gives 2, whose low bit is 0, and fails.
bool QueryAccepts(const Collider* c, int mask, QueryTriggers t) {
  if (!c || !c->IsActiveAndEnabled()) return false;
  if (t == QueryTriggers::Ignore && c->IsTrigger()) return false;
  return (mask >> c->GetNode().Layer()) & 1;
}

// World transform of a collider's shape: its object's pose, times the child pose in a compound.
btTransform ShapePose(const PhysObject* o, int childIndex) {
  const btTransform& t = o->bt->getWorldTransform();
  // A negative index means the collider is the object's whole shape, so the object's pose is
  // already the answer and there is no child to look up.
  if (childIndex < 0 || !o->ownShape || !o->ownShape->isCompound()) return t;
  auto* compound = static_cast<const btCompoundShape*>(o->ownShape);
  return t * compound->getChildTransform(childIndex);
}

// Projects p on the segment and clamps to its ends. For a = (0,-1,0), b = (0,1,0), p = (3,5,0): t
// = 12 / 4 = 3, clamped to 1, so the nearest point is b and the result is 9 + 16 = 25. A
// zero-length segment keeps t at 0 and avoids the division, which turns a capsule without a
// cylinder part into a sphere.
float SqrDistPointSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  btScalar t = len2 > 0 ? (p - a).dot(ab) / len2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return (p - (a + ab * t)).length2();
}

}  // namespace

// Exact sphere test against one collider's shape.
static bool SphereTouches(const Collider* c, const Vec3& dims, int axis, Collider::Shape kind,
                          const btTransform& pose, const btVector3& center, btScalar radius) {
  switch (kind) {
    case Collider::Shape::Box: {
      // In the box's own frame the nearest point is a clamp per axis. With half extents of 1 and a
      // local center of (3,0,0), it is (1,0,0) and the squared distance is 4, so radius 2 just
      // touches. A center inside the box clamps to itself, giving distance 0.
      btVector3 local = pose.invXform(center);
      btVector3 clamped(std::fmax(-dims.x, std::fmin(dims.x, local.x())),
                        std::fmax(-dims.y, std::fmin(dims.y, local.y())),
                        std::fmax(-dims.z, std::fmin(dims.z, local.z())));
      return (local - clamped).length2() <= radius * radius;
    }
    case Collider::Shape::Sphere: {
      btScalar r = dims.x + radius;
      return (pose.getOrigin() - center).length2() <= r * r;
    }
    case Collider::Shape::Capsule: {
      // The capsule is treated as a segment along its axis with a radius around it. With dims.x =
      // 0.5, dims.y = 0.5 and a query radius of 1, the center must lie within 1.5 of the segment
      // running from -0.5 to 0.5.
      btVector3 half(0, 0, 0);
      half[axis] = dims.y;
      btVector3 a = pose * half, b = pose * -half;
      btScalar r = dims.x + radius;
      return SqrDistPointSegment(center, a, b) <= r * r;
    }
  }
  (void)c;
  return false;
}

int PhysicsWorld::OverlapSpheres(const Vec3* centers, int count, float radius, Collider** results,
                                 int capacity, int mask, QueryTriggers t) {
  if (!results || capacity <= 0 || !centers || count <= 0) return 0;
  // Pending collider changes must be applied before the walk, because the tests read _dims, _axis
  // and _childIndex directly and the candidates come from the broadphase.
  Flush();
  // One walk of the broadphase over the box around every sphere; each candidate is tested against
  // the spheres until one touches it, so a collider inside several is tested a few times but found
  // once (the tree holds one proxy per object).
  struct Callback final : btBroadphaseAabbCallback {
    Collider** out;
    int capacity, count = 0, mask;
    QueryTriggers triggers;
    const Vec3* centers;
    int spheres;
    btScalar r;
    void Test(Collider* col, const PhysObject* o) {
      // The capacity check is repeated for each collider because the children loop in process goes
      // on after one child has taken the last slot.
      if (count >= capacity || !QueryAccepts(col, mask, triggers)) return;
      const btTransform pose = ShapePose(o, col->_childIndex);
      for (int i = 0; i < spheres; ++i)
        if (SphereTouches(col, col->_dims, col->_axis, col->ShapeKind(), pose, ToBt(centers[i]), r)) {
          out[count++] = col;
          return;
        }
    }
    bool process(const btBroadphaseProxy* proxy) override {
      if (count >= capacity) return false;
      // Cheap rejection before any shape is touched. The group must carry the layer bits of the
      // object's colliders, since one missing here hides them from the query; QueryAccepts then
      // checks each collider's own layer.
      if (!(proxy->m_collisionFilterGroup & mask)) return true;
      auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      auto* o = static_cast<const PhysObject*>(obj->getUserPointer());
      if (!o) return true;
      // An object with a single collider is tested directly. A body without one keeps its
      // colliders in children, and each of those is tested and reported separately.
      if (o->kind != PhysObject::Kind::Body || o->collider) {
        Test(o->collider, o);
      } else {
        for (Collider* col : o->children) Test(col, o);
      }
      return true;
    }
  } cb;
  cb.out = results;
  cb.capacity = capacity;
  cb.mask = mask;
  cb.triggers = t;
  cb.centers = centers;
  cb.spheres = count;
  cb.r = radius;
  // Bounds the centers first, then grows the box by the radius: centers at x = 0 and x = 3 with
  // radius 1 search from -1 to 4. The box also covers space outside the spheres, which is why
  // candidates still need the exact test.
  btVector3 lo = ToBt(centers[0]), hi = lo;
  for (int i = 1; i < count; ++i) {
    lo.setMin(ToBt(centers[i]));
    hi.setMax(ToBt(centers[i]));
  }
  const btVector3 ext(radius, radius, radius);
  _broadphase.aabbTest(lo - ext, hi + ext, cb);
  return cb.count;
}

namespace {

Collider* HitCollider(const btCollisionObject* obj, int childIndex) {
  auto* o = static_cast<const PhysObject*>(obj->getUserPointer());
  return o ? o->ColliderFor(childIndex) : nullptr;
}

// Decides from the proxy alone whether a ray or sweep should test the object's shape at all.
// Proxies with a zero filter mask are left out too. Passing is not final: the collider that is hit
// still goes through QueryAccepts.
bool ProxyAccepts(btBroadphaseProxy* proxy, int mask, QueryTriggers t) {
  if (!(proxy->m_collisionFilterGroup & mask) || proxy->m_collisionFilterMask == 0) return false;
  auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  auto* o = static_cast<const PhysObject*>(obj->getUserPointer());
  if (!o) return false;
  return !(t == QueryTriggers::Ignore && o->kind == PhysObject::Kind::Trigger);
}

// Collects hits in one of two modes. Nearest-only keeps the best hit in out[0], so the caller must
// provide at least one slot; otherwise hits are appended until capacity is reached.
struct HitSink {
  RaycastHit* out;
  int capacity;
  int count = 0;
  bool nearestOnly;
  // Nearest-only is never full, as a closer hit may still turn up after the first.
  bool Full() const { return !nearestOnly && count >= capacity; }
  // Returns the fraction Bullet should clip further results to.
  btScalar Add(Collider* c, btScalar fraction, const btVector3& point, const btVector3& normal, float length,
               btScalar current) {
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->AttachedRigidbody();
    h.point = FromBt(point);
    // Normalizing a near-zero vector would divide by almost nothing, so such a normal is passed on
    // as it is.
    h.normal = FromBt(normal.fuzzyZero() ? normal : normal.normalized());
    h.distance = fraction * length;
    if (nearestOnly) {
      // Objects are not visited in order of distance, so a later hit replaces the stored one only
      // when it is closer.
      if (count == 0 || h.distance < out[0].distance) out[0] = h;
      count = 1;
      // Clips the rest of the search to this hit: at fraction 0.25 of a 40 unit ray (distance 10),
      // anything farther can be skipped.
      return fraction;
    }
    if (count < capacity) out[count++] = h;
    // Leaves the limit as it was, so hits behind this one are still found.
    return current;
  }
};

}  // namespace

int PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* results, int capacity,
                          bool nearestOnly, int mask, QueryTriggers t) {
  if (!results || capacity <= 0) return 0;
  Vec3 d = dir.Normalized();
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones.
  if (d == Vec3::Zero() || !(maxDistance > 0)) return 0;
  Flush();
  // Keeps the end point finite and usable in float precision: the default of 1e30 becomes a
  // segment of a million units, and nothing beyond that is reported.
  float length = std::fmin(maxDistance, 1e6f);
  struct Callback final : btCollisionWorld::RayResultCallback {
    HitSink sink;
    int mask;
    QueryTriggers triggers;
    btVector3 from, to;
    float length;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return !sink.Full() && ProxyAccepts(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      // For a compound Bullet passes the child's index in m_triangleIndex; -1 stands for an
      // undivided shape.
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = HitCollider(r.m_collisionObject, child);
      // Returning the current fraction unchanged keeps a refused collider from hiding what lies
      // behind it.
      if (!QueryAccepts(c, mask, triggers)) return m_closestHitFraction;
      // Only the rotation is applied, since a normal is a direction and must not be moved by the
      // object's position.
      btVector3 n = normalInWorldSpace
                        ? r.m_hitNormalLocal
                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      btVector3 p = from.lerp(to, r.m_hitFraction);
      m_collisionObject = r.m_collisionObject;
      m_closestHitFraction = sink.Add(c, r.m_hitFraction, p, n, length, m_closestHitFraction);
      return m_closestHitFraction;
    }
  } cb;
  cb.sink = HitSink{results, capacity, 0, nearestOnly};
  cb.mask = mask;
  cb.triggers = t;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + d * length);
  // Must match the distance between from and to, because the sink turns fractions into distances
  // with it.
  cb.length = length;
  cb.m_collisionFilterGroup = -1;
  cb.m_collisionFilterMask = mask;
  _world->rayTest(cb.from, cb.to, cb);
  return cb.sink.count;
}

int PhysicsWorld::BoxCast(Vec3 center, Vec3 half, Vec3 dir, Quat rot, float maxDistance, RaycastHit* results,
                          int capacity, bool nearestOnly, int mask, QueryTriggers t) {
  if (!results || capacity <= 0) return 0;
  Vec3 d = dir.Normalized();
  if (d == Vec3::Zero() || !(maxDistance > 0)) return 0;
  Flush();
  float length = std::fmin(maxDistance, 1e6f);
  struct Callback final : btCollisionWorld::ConvexResultCallback {
    HitSink sink;
    int mask;
    QueryTriggers triggers;
    float length;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return !sink.Full() && ProxyAccepts(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = HitCollider(r.m_hitCollisionObject, child);
      if (!QueryAccepts(c, mask, triggers)) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace
                        ? r.m_hitNormalLocal
                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // Bullet gives this point in world space despite its name, so unlike the normal it needs no
      // conversion.
      m_closestHitFraction = sink.Add(c, r.m_hitFraction, r.m_hitPointLocal, n, length, m_closestHitFraction);
      return m_closestHitFraction;
    }
  } cb;
  cb.sink = HitSink{results, capacity, 0, nearestOnly};
  cb.mask = mask;
  cb.triggers = t;
  cb.length = length;
  // The callback's default group is 1: with it, objects whose mask lacks bit 0 were never hit.
  cb.m_collisionFilterGroup = -1;
  cb.m_collisionFilterMask = mask;
  btBoxShape box(ToBt(half));
  btTransform from(ToBt(rot), ToBt(center));
  // Both ends share one rotation, so the box slides without turning, and a hit's distance is how
  // far its center travelled rather than the gap to the hit point.
  btTransform to(ToBt(rot), ToBt(center + d * length));
  _world->convexSweepTest(&box, from, to, cb, 0);
  return cb.sink.count;
}

// ---------------------------------------------------------------------------------------------
// Static façade

namespace {
// The result can be null, so the callers below test it and fall back to a neutral answer: no hits,
// no layer, or a setter that does nothing.
PhysicsWorld* W() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w;
}
}  // namespace

// Handled as a row of one sphere, so both overlap calls share the same walk and tests.
int Physics::OverlapSphereNonAlloc(Vec3 center, float radius, Collider** results, int capacity, int layerMask,
                                   QueryTriggers triggers) {
  PhysicsWorld* w = W();
  return w ? w->OverlapSpheres(&center, 1, radius, results, capacity, layerMask, triggers) : 0;
}

int Physics::OverlapSpheresNonAlloc(const Vec3* centers, int count, float radius, Collider** results,
                                    int capacity, int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = W();
  return w ? w->OverlapSpheres(centers, count, radius, results, capacity, layerMask, triggers) : 0;
}

// On a miss hit is left untouched, so read it only when this returns true.
bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggers triggers) {
  PhysicsWorld* w = W();
  return w && w->Raycast(origin, direction, maxDistance, &hit, 1, true, layerMask, triggers) > 0;
}

int Physics::RaycastNonAlloc(Vec3 origin, Vec3 direction, RaycastHit* results, int capacity,
                             float maxDistance, int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = W();
  return w ? w->Raycast(origin, direction, maxDistance, results, capacity, false, layerMask, triggers) : 0;
}

bool Physics::BoxCast(Vec3 center, Vec3 halfExtents, Vec3 direction, RaycastHit& hit, Quat orientation,
                      float maxDistance, int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = W();
  return w && w->BoxCast(center, halfExtents, direction, orientation, maxDistance, &hit, 1, true, layerMask,
                         triggers) > 0;
}

int Physics::BoxCastNonAlloc(Vec3 center, Vec3 halfExtents, Vec3 direction, RaycastHit* results, int capacity,
                             Quat orientation, float maxDistance, int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = W();
  return w ? w->BoxCast(center, halfExtents, direction, orientation, maxDistance, results, capacity, false,
                        layerMask, triggers)
           : 0;
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = W()) w->SyncTransforms();
}

// Uses Find rather than Current so that asking for the count does not create a world.
int Physics::LiveBodyCount() {
  const Engine* e = Engine::Current();
  const PhysicsWorld* w = e ? PhysicsWorld::Find(*e) : nullptr;
  return w ? w->LiveBodyCount() : 0;
}

void Physics::ForEachBody(const std::function<void(Rigidbody& body)>& fn) {
  if (PhysicsWorld* w = W()) w->ForEachBody(fn);
}

// Without a world this reports a default of 9.81 downward along Y.
Vec3 Physics::Gravity() {
  PhysicsWorld* w = W();
  return w ? w->Gravity() : Vec3{0, -9.81f, 0};
}

void Physics::SetGravity(Vec3 g) {
  if (PhysicsWorld* w = W()) w->SetGravity(g);
}

void Physics::SetLayerName(int layer, std::string name) {
  if (PhysicsWorld* w = W()) w->SetLayerName(layer, std::move(name));
}

// A set bit in the layer's mask means the two collide, so the answer is inverted: with mask 11
// (binary 1011) for a, layer 2 is ignored and layer 3 is not. Without a world nothing counts as
// ignored.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = W();
  return w && !((w->LayerMaskOf(a) >> (b & 31)) & 1u);
}

// The world stores which layers collide, hence the flipped flag.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (PhysicsWorld* w = W()) w->SetLayerCollision(a, b, !ignore);
}

int LayerMask::NameToLayer(std::string_view name) {
  PhysicsWorld* w = W();
  return w ? w->NameToLayer(name) : -1;
}

std::string LayerMask::LayerToName(int layer) {
  PhysicsWorld* w = W();
  if (!w || layer < 0 || layer > 31) return {};
  return w->LayerName(layer);
}

// Layers 3 and 8 give 8 | 256 = 264. If no name is known the mask stays 0, and a query using it
// finds nothing.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view n : names) {
    int layer = NameToLayer(n);
    if (layer < 0) {
      Log::Warning("Physics", "LayerMask.GetMask: no layer named '" + std::string(n) + "'");
      continue;
    }
    mask |= 1 << layer;
  }
  return mask;
}

}  // namespace zarn
