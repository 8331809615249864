// Rigidbody: puts its node under physics. The colliders on its node and on descendants (up to a
// nested Rigidbody) form its shape. A dynamic body drives its node after every physics step; a
// kinematic body follows its node and pushes dynamic ones. Moving the node of a dynamic body by code
// teleports it. Disabling the body (or deactivating its node) takes it out of the world; enabling
// it again puts it back at rest, with no velocity, force or sleep state left over.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/physics/physics.h"

namespace zarn {

struct PhysObject;
class PhysicsWorld;

/// Axis locks, combinable.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

class Rigidbody : public Component {
  ZARN_COMPONENT(Rigidbody)

 public:
  Rigidbody();
  ~Rigidbody() override;

  float Mass() const { return _mass; }
  void SetMass(float mass);  ///< clamped to >= 1e-6
  bool IsKinematic() const { return _isKinematic; }
  void SetKinematic(bool kinematic);
  /// Off: the body keeps moving but touches nothing and no query finds it.
  bool DetectCollisions() const { return _detectCollisions; }
  void SetDetectCollisions(bool on);
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool on);
  /// Linear drag per second (0 = none); the velocity decays by exp(-drag * t).
  float Drag() const { return _drag; }
  void SetDrag(float drag);
  float AngularDrag() const { return _angularDrag; }
  void SetAngularDrag(float drag);
  int Constraints() const { return _constraints; }
  void SetConstraints(int flags);
  /// Bodies that start asleep do not need to settle; they wake when touched or pushed.
  bool StartAsleep() const { return _startAsleep; }
  void SetStartAsleep(bool on) { _startAsleep = on; }

  Vec3 Velocity() const;
  void SetVelocity(Vec3 v);
  /// Radians per second.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  Vec3 Position() const;
  Quat Rotation() const;
  /// Moves a kinematic body (it sweeps there during the next step); teleports a dynamic one.
  void MovePosition(Vec3 p);
  void MoveRotation(Quat q);

  /// Ignored on kinematic bodies; wakes a sleeping one.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;
  /// In the physics world (active, enabled and flushed).
  bool InWorld() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnLayerChanged() override;
  void OnTransformParentChanged() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  friend class PhysicsWorld;
  void ApplyProperties();

  float _mass = 1;
  bool _isKinematic = false;
  bool _detectCollisions = true;
  bool _useGravity = true;
  bool _startAsleep = false;
  float _drag = 0;
  float _angularDrag = 0.05f;
  int _constraints = kFreezeNone;

  PhysicsWorld* _world = nullptr;  // raw: the engine's world outlives its components
  std::unique_ptr<PhysObject> _object;
};

}  // namespace zarn
