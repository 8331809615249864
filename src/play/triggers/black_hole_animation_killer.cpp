#include "play/triggers/black_hole_animation_killer.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BlackHoleAnimationKiller);

void BlackHoleAnimationKiller::Awake() {
  if (auto* sphere = GetNode().GetComponent<SphereCollider>()) _defaultRadius = sphere->Radius();
}

void BlackHoleAnimationKiller::SetColliderRadius(float radius) {
  if (auto* sphere = GetNode().GetComponent<SphereCollider>()) sphere->SetRadius(radius);
}

void BlackHoleAnimationKiller::ResetColliderRadius() { SetColliderRadius(_defaultRadius); }

}  // namespace zarn
