// Physics queries, layers and world settings. Queries write into caller-owned buffers and never
// allocate. They see bodies and colliders enabled or disabled since the last step, but nodes moved
// by code only from the next step on (or after SyncTransforms), so a query costs nothing per body. Layer
// masks have bit `1 << layer` set for each layer they accept. Layer names, the collision matrix and gravity
// belong to the current engine's world; a scene sets them with a PhysicsSettings component, code with the
// setters below. An engine's world is made by the first Rigidbody, Collider, PhysicsSettings or call here,
// and goes with the engine.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace zarn {

class Collider;
class Rigidbody;
class Node;

/// How AddForce and AddTorque interpret their vector (values match the usual engine numbering).
enum class ForceMode {
  Force = 0,           ///< continuous, mass-dependent: dv = F / m * dt
  Impulse = 1,         ///< instant, mass-dependent: dv = J / m
  VelocityChange = 2,  ///< instant, mass-independent: dv = v
  Acceleration = 5,    ///< continuous, mass-independent: dv = a * dt
};

/// Whether queries report trigger colliders.
enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  ///< the collider's attached body, if any
  Vec3 point;
  Vec3 normal;
  float distance = 0;  ///< along the ray or cast direction, from the origin
};

/// One contact of a collision, as seen by the receiver.
struct Collision {
  Collider* collider = nullptr;    ///< the other collider
  Rigidbody* rigidbody = nullptr;  ///< the other collider's body, if any
  Node* node = nullptr;            ///< the other collider's node
  Vec3 point;                      ///< world contact point
  Vec3 normal;                     ///< points from the other collider toward the receiver
  Vec3 relativeVelocity;           ///< the other's velocity minus the receiver's
};

class LayerMask {
 public:
  /// Layer index of a named layer, -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  /// Mask of the named layers; unknown names are logged and skipped.
  static int GetMask(std::initializer_list<std::string_view> names);
  template <class... Names>
  static int GetMask(Names... names) {
    return GetMask({std::string_view(names)...});
  }
};

class Physics {
 public:
  static constexpr int AllLayers = -1;
  /// Fixed substep the world steps by; a fixed step of dt runs round(dt / kSubstep) substeps.
  static constexpr float kSubstep = 0.005f;

  static Vec3 Gravity();
  static void SetGravity(Vec3 g);
  /// Every rigid body in the world, in the world's own order (the same for the same sequence of
  /// additions and removals), for state checks such as the replay's per-step hash.
  static void ForEachBody(const std::function<void(Rigidbody& body)>& fn);
  static void SetLayerName(int layer, std::string name);
  static bool GetIgnoreLayerCollision(int a, int b);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);

  /// Colliders overlapping the sphere, at most `capacity` of them; returns how many were written.
  static int OverlapSphereNonAlloc(Vec3 center, float radius, Collider** results, int capacity,
                                   int layerMask = AllLayers,
                                   QueryTriggers triggers = QueryTriggers::Collide);
  /// Colliders overlapping any of `count` spheres of one radius, each once (one walk of the world for
  /// a row of overlapping spheres), at most `capacity`; returns how many were written.
  static int OverlapSpheresNonAlloc(const Vec3* centers, int count, float radius, Collider** results,
                                    int capacity, int layerMask = AllLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);
  /// Nearest hit along the ray.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = 1e30f,
                      int layerMask = AllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  /// Hits along the ray in no particular order, at most `capacity`.
  static int RaycastNonAlloc(Vec3 origin, Vec3 direction, RaycastHit* results, int capacity,
                             float maxDistance = 1e30f, int layerMask = AllLayers,
                             QueryTriggers triggers = QueryTriggers::Collide);
  /// Nearest hit of a box of `halfExtents` swept from `center` along `direction`.
  static bool BoxCast(Vec3 center, Vec3 halfExtents, Vec3 direction, RaycastHit& hit,
                      Quat orientation = Quat::Identity(), float maxDistance = 1e30f,
                      int layerMask = AllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  /// Hits of the swept box in no particular order, at most `capacity` (the sweep stops when full).
  static int BoxCastNonAlloc(Vec3 center, Vec3 halfExtents, Vec3 direction, RaycastHit* results, int capacity,
                             Quat orientation = Quat::Identity(), float maxDistance = 1e30f,
                             int layerMask = AllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  /// Applies pending body and collider changes and node moves to the world now.
  static void SyncTransforms();
  /// Rigid bodies enabled in the current engine's world; 0 when it has none (no world is made).
  static int LiveBodyCount();
};

}  // namespace zarn
