/*
 * Keeps a collider's settings and tells the physics world when they change. OnEnable finds the
 * current engine's world and registers there; the pointer then stays set even while the collider
 * is disabled. Setters that alter the geometry end in ShapeChanged, while friction and bounciness
 * are written straight to an existing collision object. Each shape type turns its size and a given
 * scale into dimensions through ScaledDims.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/physics/physics_world.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BoxCollider);
ZARN_REGISTER_COMPONENT(SphereCollider);
ZARN_REGISTER_COMPONENT(CapsuleCollider);

Collider::Collider() = default;

Collider::~Collider() {
  // Any of these means the world may still refer to this collider, so it must let go before the
  // memory does.
  if (_world && (_pendingIndex >= 0 || _body || (_object && _object->InWorld()) || _pairHead >= 0))
    _world->ColliderDisabled(this);
  // The object goes first: a Bullet collision object keeps a plain pointer to its shape, so the
  // shape must outlive it.
  _object.reset();
  delete _shape;
}

void Collider::OnEnable() {
  _world = &PhysicsWorld::Of(Engine::Get());
  _world->ColliderEnabled(this);
}

void Collider::OnDisable() {
  // The pointer is null until the first OnEnable, so a collider that was never enabled reports
  // nothing.
  if (_world) _world->ColliderDisabled(this);
}

void Collider::OnDestroy() {
  if (_world) _world->ColliderDisabled(this);
}

void Collider::OnLayerChanged() {
  if (_world) _world->ColliderFilterChanged(this);
}

void Collider::OnTransformParentChanged() {
  if (_world) _world->ColliderReparented(this);
}

void Collider::SetTrigger(bool trigger) {
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  if (_world) _world->ColliderFilterChanged(this);
}

void Collider::SetFriction(float f) {
  _friction = std::max(f, 0.0f);
  if (_object && _object->bt) _object->bt->setFriction(_friction);
  if (_body && _world) _world->BodyPropertiesChanged(_body);
}

void Collider::SetBounciness(float b) {
  _bounciness = std::clamp(b, 0.0f, 1.0f);
  if (_object && _object->bt) _object->bt->setRestitution(_bounciness);
  if (_body && _world) _world->BodyPropertiesChanged(_body);
}

void Collider::SetCenter(Vec3 c) {
  _center = c;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  _shapeDirty = true;
  // An inactive collider only gets the dirty mark.
  if (_world && IsActiveAndEnabled()) _world->ColliderShapeChanged(this);
}

void Collider::VisitFields(FieldVisitor& v) {
  Visit(v, "isTrigger", _isTrigger);
  Visit(v, "center", _center);
  Visit(v, "friction", _friction);
  Visit(v, "bounciness", _bounciness);
  if (v.Reading()) {
    // Reading fills the fields directly, past the setters, so their limits are applied again. An
    // active collider is then taken out and put back, which makes the world take it in afresh with
    // the new values.
    _friction = std::max(_friction, 0.0f);
    _bounciness = std::clamp(_bounciness, 0.0f, 1.0f);
    if (_world && IsActiveAndEnabled()) {
      _world->ColliderDisabled(this);
      _shapeDirty = true;
      _world->ColliderEnabled(this);
    }
  }
}

// ---------------------------------------------------------------------------------------------

void BoxCollider::SetSize(Vec3 size) {
  _size = {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
  ShapeChanged();
}

void BoxCollider::VisitFields(FieldVisitor& v) {
  Visit(v, "size", _size);
  if (v.Reading()) _size = {std::fabs(_size.x), std::fabs(_size.y), std::fabs(_size.z)};
  // The base comes last, since its read step may re-enable the collider and the size must be final
  // by then.
  Collider::VisitFields(v);
}

void BoxCollider::ScaledDims(Vec3 scale, Vec3& dims, int& axis) const {
  // These are half extents: size (2, 4, 6) at scale (1, 1, 0.5) gives (1, 2, 1.5).
  dims = Scale(_size, scale) * 0.5f;
  axis = 1;
}

void SphereCollider::SetRadius(float radius) {
  if (radius == _radius) return;
  _radius = std::fabs(radius);
  ShapeChanged();
}

void SphereCollider::VisitFields(FieldVisitor& v) {
  Visit(v, "radius", _radius);
  if (v.Reading()) _radius = std::fabs(_radius);
  Collider::VisitFields(v);
}

void SphereCollider::ScaledDims(Vec3 scale, Vec3& dims, int& axis) const {
  // A sphere stays a sphere: the largest axis scale wins.
  float s = std::max({scale.x, scale.y, scale.z});
  dims = {_radius * s, 0, 0};
  axis = 1;
}

void CapsuleCollider::SetRadius(float r) {
  _radius = std::fabs(r);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  _height = std::fabs(h);
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Error("CapsuleCollider", "direction must be 0, 1 or 2, got " + std::to_string(axis));
    axis = 1;
  }
  _direction = axis;
  ShapeChanged();
}

void CapsuleCollider::VisitFields(FieldVisitor& v) {
  Visit(v, "radius", _radius);
  Visit(v, "height", _height);
  Visit(v, "direction", _direction);
  if (v.Reading()) {
    _radius = std::fabs(_radius);
    _height = std::fabs(_height);
    // A loaded value has not been through SetDirection, and ScaledDims uses it as an index into
    // the scale, so it gets the same check.
    if (_direction < 0 || _direction > 2) {
      Log::Error("CapsuleCollider", "direction must be 0, 1 or 2, got " + std::to_string(_direction));
      _direction = 1;
    }
  }
  Collider::VisitFields(v);
}

void CapsuleCollider::ScaledDims(Vec3 scale, Vec3& dims, int& axis) const {
  axis = _direction;
  float along = scale[axis];
  float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  float r = _radius * across;
  // The half length leaves out the round caps. Radius 0.5, height 2 and axis 1 at scale (2, 3, 1)
  // give r = 1 and half = 3 - 1 = 2, so the whole capsule is 6 long. When the caps alone exceed
  // the height, half is 0 and a sphere remains.
  float half = std::max(_height * along * 0.5f - r, 0.0f);
  dims = {r, half, 0};
}

}  // namespace zarn
