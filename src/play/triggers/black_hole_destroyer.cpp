/*
 * Swallows a tagged object on contact: it measures the object, plays its sounds, hands it to
 * DespawnZarnObject and passes the measured scale to the hole. The two measuring functions serve
 * different ends, one giving a per-axis scale for the hole and the other a single length for the
 * pop. Both read the collider and its node, so they run before the despawn.
 */
#include "play/triggers/black_hole_destroyer.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "play/feedback/audio_manager.h"
#include "play/hole/black_hole.h"
#include "play/triggers/despawn_zarn_object.h"
#include "play/triggers/swallow_listener.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BlackHoleDestroyer);

void BlackHoleDestroyer::VisitFields(FieldVisitor& v) { Visit(v, "BlackHole", BlackHoleRef); }

Vec3 BlackHoleDestroyer::ReportedScale(const Collider& collider) {
  const Vec3 lossy = collider.GetNode().LossyScale();
  Vec3 size = lossy;
  if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    const Vec3 s = box->Size();
    size = {s.x * lossy.x, s.y * lossy.y, s.z * lossy.z};
  } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    size = lossy * (2 * sphere->Radius());
  }
  // A box of size 0.1 on a node of scale 1 reports 0.1 x 19 = 1.9 per axis; a sphere of radius
  // 0.05, equally wide, reports 0.1 x 19 x 0.72 = 1.368.
  Vec3 scale = size * ScaleFactor;
  if (collider.ShapeKind() == Collider::Shape::Sphere) scale = scale * SphereFactor;
  return scale;
}

float BlackHoleDestroyer::ObjectSize(const Collider& collider) {
  const Vec3 scale = collider.GetNode().LossyScale();
  const float s = std::max({scale.x, scale.y, scale.z});
  if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    const Vec3 size = box->Size();
    return s * std::max({size.x, size.y, size.z});
  }
  if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) return s * 2 * sphere->Radius();
  // Other shapes count as 0.05 units wide before scaling, whereas ReportedScale takes them as 1
  // unit.
  return s * 0.05f;
}

void BlackHoleDestroyer::OnTriggerEnter(Collider& other) {
  Node& go = other.GetNode();
  if (!go.CompareTag(ZarnConstants::TagZarn)) return;
  const Vec3 scale = ReportedScale(other);
  // A gem's listener rings its own sound; every other object is a bit breaking up in the hole. The
  // size-pitched pop sounds under both.
  if (auto* listener = go.GetComponent<ISwallowListener>())
    listener->OnSwallowed();
  else
    AudioManager::PlayEffect(SFX::BitDestroy);
  AudioManager::PlayPop(ObjectSize(other));
  DespawnZarnObject(&go);
  if (!BlackHoleRef) BlackHoleRef = Engine::Get().FindObjectOfType<BlackHole>();
  if (BlackHoleRef) BlackHoleRef->OnObjectDestroyed(scale);
}

}  // namespace zarn
