// Colliders: the shapes physics sees. A collider belongs to the nearest enabled Rigidbody on its
// node or an ancestor; without one it is static. Triggers never push anything: they report
// OnTriggerEnter / OnTriggerExit to the components of both nodes (and of the bodies' nodes) when at
// least one side has a Rigidbody. Sizes are in the node's local units and follow its world scale.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/physics/physics.h"

class btCollisionShape;

namespace zarn {

struct PhysObject;
class PhysicsWorld;

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Capsule };

  ~Collider() override;

  bool IsTrigger() const { return _isTrigger; }
  void SetTrigger(bool trigger);
  float Friction() const { return _friction; }
  void SetFriction(float f);
  float Bounciness() const { return _bounciness; }
  void SetBounciness(float b);
  /// Offset of the shape from the node, in local units.
  Vec3 Center() const { return _center; }
  void SetCenter(Vec3 c);
  /// The body this collider belongs to (null for a static collider).
  Rigidbody* AttachedRigidbody() const { return _body; }
  virtual Shape ShapeKind() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnLayerChanged() override;
  void OnTransformParentChanged() override;
  void VisitFields(FieldVisitor& v) override;

 protected:
  Collider();
  /// Size, radius or direction changed: the shape is rebuilt before the next step or query.
  void ShapeChanged();
  /// Scaled dimensions for a world scale: box half extents; sphere (r); capsule (r, half height of
  /// the cylinder part, axis).
  virtual void ScaledDims(Vec3 scale, Vec3& outDims, int& outAxis) const = 0;

 private:
  friend class PhysicsWorld;

  bool _isTrigger = false;
  float _friction = 0.6f;
  float _bounciness = 0;
  Vec3 _center;

  PhysicsWorld* _world = nullptr;       // raw: the engine's world outlives its components
  Rigidbody* _body = nullptr;           // raw: the body it is attached to detaches it before going
  std::unique_ptr<PhysObject> _object;  // own world object: static collider or trigger
  btCollisionShape* _shape = nullptr;   // owned, built for _shapeScale
  Vec3 _shapeScale;
  Vec3 _dims;  // scaled dimensions of _shape (see ScaledDims)
  int _axis = 1;
  int _childIndex = -1;  // index in the owner's compound, -1 when it is the whole shape
  uint32_t _id = 0;      // per-world id, deterministic
  int _pairHead = -1;    // contact records (physics_contacts.cpp)
  int _pairCount = 0;
  int _pendingIndex = -1;
  bool _shapeDirty = true;
};

class BoxCollider : public Collider {
  ZARN_COMPONENT(BoxCollider)

 public:
  Vec3 Size() const { return _size; }
  void SetSize(Vec3 size);
  Shape ShapeKind() const override { return Shape::Box; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  void ScaledDims(Vec3 scale, Vec3& outDims, int& outAxis) const override;

 private:
  Vec3 _size = Vec3::One();
};

class SphereCollider : public Collider {
  ZARN_COMPONENT(SphereCollider)

 public:
  float Radius() const { return _radius; }
  /// Takes effect at the next step or query; contacts that still overlap are kept.
  void SetRadius(float radius);
  Shape ShapeKind() const override { return Shape::Sphere; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  void ScaledDims(Vec3 scale, Vec3& outDims, int& outAxis) const override;

 private:
  float _radius = 0.5f;
};

class CapsuleCollider : public Collider {
  ZARN_COMPONENT(CapsuleCollider)

 public:
  float Radius() const { return _radius; }
  void SetRadius(float r);
  /// Total height including both caps.
  float Height() const { return _height; }
  void SetHeight(float h);
  /// Axis: 0 = X, 1 = Y, 2 = Z.
  int Direction() const { return _direction; }
  void SetDirection(int axis);
  Shape ShapeKind() const override { return Shape::Capsule; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  void ScaledDims(Vec3 scale, Vec3& outDims, int& outAxis) const override;

 private:
  float _radius = 0.5f;
  float _height = 2;
  int _direction = 1;
};

}  // namespace zarn
