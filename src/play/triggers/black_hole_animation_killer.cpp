/*
 * Answers a trigger contact from a tagged object by moving its node under KilledRoot and turning
 * its rigid body dynamic. Awake finds the sibling sphere and remembers its radius, which
 * ResetColliderRadius later puts back through SetColliderRadius, so both need Awake to have run.
 */
#include "play/triggers/black_hole_animation_killer.h"

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BlackHoleAnimationKiller);

void BlackHoleAnimationKiller::VisitFields(FieldVisitor& v) { Visit(v, "KilledRoot", KilledRoot); }

void BlackHoleAnimationKiller::Awake() {
  _collider = GetNode().GetComponent<SphereCollider>();
  if (_collider)
    _defaultColliderRadius = _collider->Radius();
  else
    Log::Error("BlackHoleAnimationKiller",
               "no SphereCollider on " + GetNode().Name() + "; fever cannot widen it");
}

void BlackHoleAnimationKiller::OnTriggerEnter(Collider& other) {
  Node& go = other.GetNode();
  if (!go.CompareTag(ZarnConstants::TagZarn)) return;
  // Taken before the move: re-parenting rebuilds the body, and the collider is attached again only
  // at the next step.
  Rigidbody* body = other.AttachedRigidbody();
  // An empty KilledRoot skips the move, yet the body still turns dynamic.
  if (KilledRoot) go.SetParent(KilledRoot.Get(), true);
  if (body) body->SetKinematic(false);
}

void BlackHoleAnimationKiller::SetColliderRadius(float radius) {
  // Without a sphere the change is dropped silently; Awake has already logged the error.
  if (_collider) _collider->SetRadius(radius);
}

void BlackHoleAnimationKiller::ResetColliderRadius() { SetColliderRadius(_defaultColliderRadius); }

}  // namespace zarn
