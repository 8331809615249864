/*
 * Holds a node's physical properties as plain fields and carries them over to the Bullet body in
 * its PhysObject. Setters store the value first and tell the world second, so they also work
 * before the first enable, while there is no world to tell. Velocity, force and sleep calls go
 * straight to the Bullet body instead. They first ask InWorld, which flushes a queued body in, and
 * without a body in the world they store nothing for later.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/physics/physics_world.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Rigidbody);

namespace {
// Bullet's damping is the share of velocity lost in one second, while drag is a decay rate, so
// drag d becomes 1 - e^-d. Drag 1 gives about 0.63, leaving 37% of the speed after a second.
// Negative drag counts as 0.
float DampingOf(float drag) { return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f); }
}  // namespace

Rigidbody::Rigidbody() : _object(std::make_unique<PhysObject>()) {
  _object->kind = PhysObject::Kind::Body;
  _object->body = this;
}

Rigidbody::~Rigidbody() {
  // Reads the object's own InWorld, not the method below, so that destroying a queued body does
  // not flush it into the world first.
  if (_world && (_object->InWorld() || _object->pendingIndex >= 0 || !_object->attached.empty()))
    _world->BodyDisabled(this);
}

// Const, yet it can apply every queued change of the world, not just this body's. A sleeping body
// still counts as in the world.
bool Rigidbody::InWorld() const {
  // A body enabled this frame joins the world on first use.
  if (_object->pendingIndex >= 0 && _world) _world->Flush();
  return _object->InWorld();
}

void Rigidbody::OnEnable() {
  _world = &PhysicsWorld::Of(Engine::Get());
  _world->BodyEnabled(this);
}

void Rigidbody::OnDisable() {
  if (_world) _world->BodyDisabled(this);
}

void Rigidbody::OnDestroy() {
  if (_world) _world->BodyDisabled(this);
}

void Rigidbody::OnLayerChanged() {
  if (_world) _world->BodyFilterChanged(this);
}

void Rigidbody::OnTransformParentChanged() {
  // A new parent may hold another body whose colliders this one now shadows, or lose one.
  if (_world && IsActiveAndEnabled()) _world->BodyRebuild(this);
}

void Rigidbody::VisitFields(FieldVisitor& v) {
  Visit(v, "mass", _mass);
  Visit(v, "drag", _drag);
  Visit(v, "angularDrag", _angularDrag);
  Visit(v, "useGravity", _useGravity);
  Visit(v, "isKinematic", _isKinematic);
  Visit(v, "detectCollisions", _detectCollisions);
  Visit(v, "constraints", _constraints);
  Visit(v, "startAsleep", _startAsleep);
  if (v.Reading()) {
    // Loaded data can hold a zero mass, which Bullet takes to mean a static body.
    _mass = std::max(_mass, 1e-6f);
    if (_world && (InWorld() || _object->pendingIndex >= 0)) _world->BodyRebuild(this);
  }
}

void Rigidbody::ApplyProperties() {
  btRigidBody* r = _object->bt;
  if (!r) return;
  int flags = r->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (_isKinematic) {
    r->setMassProps(0, btVector3(0, 0, 0));
    // Must follow setMassProps, which marks a body of zero mass static; writing the flags
    // afterwards leaves it kinematic only.
    r->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    btVector3 inertia(0, 0, 0);
    // Inertia comes from the shape the body has now, so the shape has to be in place before this
    // runs.
    r->getCollisionShape()->calculateLocalInertia(_mass, inertia);
    r->setCollisionFlags(flags);
    r->setMassProps(_mass, inertia);
    r->updateInertiaTensor();
  }
  r->setDamping(DampingOf(_drag), DampingOf(_angularDrag));
  if (_world) r->setSleepingThresholds(_world->Levers().linearSleep, _world->Levers().angularSleep);
  // A frozen axis gets factor 0, by which Bullet multiplies the forces and impulses applied to the
  // body.
  r->setLinearFactor(btVector3((_constraints & kFreezePositionX) ? 0 : 1,
                               (_constraints & kFreezePositionY) ? 0 : 1,
                               (_constraints & kFreezePositionZ) ? 0 : 1));
  r->setAngularFactor(btVector3((_constraints & kFreezeRotationX) ? 0 : 1,
                                (_constraints & kFreezeRotationY) ? 0 : 1,
                                (_constraints & kFreezeRotationZ) ? 0 : 1));
  if (_useGravity) {
    r->setFlags(r->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    if (_world) r->setGravity(ToBt(_world->Gravity()));
  } else {
    // Zero gravity alone would not last: Bullet's world hands its own gravity to a body without
    // this flag when the body is added.
    r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r->setGravity(btVector3(0, 0, 0));
  }
  // Bullet keeps one friction and one restitution per object, so a compound takes those of its
  // first child.
  const Collider* first = _object->collider           ? _object->collider
                          : _object->children.empty() ? nullptr
                                                      : _object->children[0];
  r->setFriction(first ? first->Friction() : 0.6f);
  r->setRestitution(first ? first->Bounciness() : 0.0f);
}

void Rigidbody::SetMass(float mass) {
  _mass = std::max(mass, 1e-6f);
  if (_world) _world->BodyPropertiesChanged(this);
}

void Rigidbody::SetKinematic(bool kinematic) {
  // Without this return, setting the same value again would mark the body fresh and cost it its
  // velocity.
  if (_isKinematic == kinematic) return;
  _isKinematic = kinematic;
  if (!_world) return;
  // Re-adding refreshes the pairs (kinematic bodies pair only with dynamic ones) and unfreezes a
  // body that was added while kinematic. The body comes back at rest.
  _object->fresh = true;
  if (!kinematic) _object->letGo = true;
  _world->BodyRebuild(this);
}

void Rigidbody::SetDetectCollisions(bool on) {
  if (_detectCollisions == on) return;
  _detectCollisions = on;
  if (_world) _world->BodyFilterChanged(this);
}

void Rigidbody::SetUseGravity(bool on) {
  _useGravity = on;
  if (_world) _world->BodyPropertiesChanged(this);
}

void Rigidbody::SetDrag(float drag) {
  _drag = std::max(drag, 0.0f);
  if (_world) _world->BodyPropertiesChanged(this);
}

void Rigidbody::SetAngularDrag(float drag) {
  _angularDrag = std::max(drag, 0.0f);
  if (_world) _world->BodyPropertiesChanged(this);
}

void Rigidbody::SetConstraints(int flags) {
  _constraints = flags;
  if (_world) _world->BodyPropertiesChanged(this);
}

Vec3 Rigidbody::Velocity() const { return InWorld() ? FromBt(_object->bt->getLinearVelocity()) : Vec3{}; }

void Rigidbody::SetVelocity(Vec3 v) {
  if (!InWorld() || _isKinematic) return;
  _object->bt->setLinearVelocity(ToBt(v));
  // Bullet does not move a sleeping body, so the new velocity would have no effect until something
  // else woke it.
  _object->bt->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
  return InWorld() ? FromBt(_object->bt->getAngularVelocity()) : Vec3{};
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!InWorld() || _isKinematic) return;
  _object->bt->setAngularVelocity(ToBt(w));
  _object->bt->activate(true);
}

Vec3 Rigidbody::Position() const {
  return InWorld() ? FromBt(_object->bt->getWorldTransform().getOrigin()) : GetNode().Position();
}

Quat Rigidbody::Rotation() const {
  return InWorld() ? FromBt(_object->bt->getWorldTransform().getRotation()) : GetNode().Rotation();
}

// Moves the node only. Position reads Bullet's pose while the body is in the world, so it can
// still return the old place until the transforms are synced.
void Rigidbody::MovePosition(Vec3 p) { GetNode().SetPosition(p); }
void Rigidbody::MoveRotation(Quat q) { GetNode().SetRotation(q); }

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!InWorld() || _isKinematic) return;
  btRigidBody* r = _object->bt;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      const btVector3 force = mode == ForceMode::Force ? f : f * _mass;
      // Applied before the friction test, so a held force still adds to the body's total; the
      // early return skips only the waking.
      r->applyCentralForce(force);
      // A push the box's friction holds moves nothing: it neither wakes it nor restarts its time to
      // sleep (a hole's pull reaches far more bits than it moves).
      if (_world->FrictionHolds(*_object, force)) return;
      break;
    }
    case ForceMode::Impulse:
      r->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      // Setting velocity directly bypasses the linear factor, so frozen axes are masked here;
      // applyCentralImpulse does that itself.
      r->setLinearVelocity(r->getLinearVelocity() + f * r->getLinearFactor());
      break;
  }
  r->activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!InWorld() || _isKinematic) return;
  btRigidBody* r = _object->bt;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      r->applyTorque(t);
      break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I * alpha, with I from the local diagonal.
      const btMatrix3x3& basis = r->getWorldTransform().getBasis();
      // Inertia is diagonal only in the body's own axes, so the vector is turned into them,
      // divided by the inverse inertia and turned back. With an inverse of 50, 2 rad/s² needs a
      // torque of 0.04. An axis with inverse 0 cannot turn and gets none.
      btVector3 local = basis.transpose() * t;
      btVector3 inv = r->getInvInertiaDiagLocal();
      for (int i = 0; i < 3; ++i) local[i] = inv[i] != 0 ? local[i] / inv[i] : 0;
      r->applyTorque(basis * local);
      break;
    }
    case ForceMode::Impulse:
      r->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      r->setAngularVelocity(r->getAngularVelocity() + t * r->getAngularFactor());
      break;
  }
  r->activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
  if (!InWorld() || _isKinematic) return;
  btRigidBody* r = _object->bt;
  // Bullet wants the offset from the centre of mass in world axes; a push off the centre also adds
  // spin.
  btVector3 rel = ToBt(position) - r->getCenterOfMassPosition();
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      r->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      r->applyForce(f * _mass, rel);
      break;
    case ForceMode::Impulse:
      r->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      // Mass turns the velocity change into an impulse: 3 units/s at mass 0.2 is 0.6, and the
      // centre gains 3 again, with any spin on top.
      r->applyImpulse(f * _mass, rel);
      break;
  }
  r->activate(true);
}

void Rigidbody::Sleep() {
  if (!InWorld() || _isKinematic) return;
  btRigidBody* r = _object->bt;
  // Velocities are cleared first, or the body would carry on with its old motion once woken.
  r->setLinearVelocity(btVector3(0, 0, 0));
  r->setAngularVelocity(btVector3(0, 0, 0));
  r->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (InWorld()) _object->bt->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // A body that is slow but not yet put to sleep by Bullet counts as awake.
  return InWorld() && _object->bt->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace zarn
