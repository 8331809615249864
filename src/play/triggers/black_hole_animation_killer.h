// The hole's sphere trigger that detaches swallowable objects from their animated piece: they move
// under KilledRoot and become dynamic, so from then on only physics (and the hole's pull) moves them.
// Fever widens the sphere.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class SphereCollider;

class BlackHoleAnimationKiller : public Component {
  ZARN_COMPONENT(BlackHoleAnimationKiller)
 public:
  Ref<Node> KilledRoot;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnTriggerEnter(Collider& other) override;

  void SetColliderRadius(float radius);
  void ResetColliderRadius();
  float DefaultColliderRadius() const { return _defaultColliderRadius; }

 private:
  SphereCollider* _collider = nullptr;  // raw: a sibling; they go with the hole's trigger node
  float _defaultColliderRadius = 0;
};

}  // namespace zarn
