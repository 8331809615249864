// The trigger deep in the hole's pit that swallows: a swallowable object entering it is counted
// (gems add their value), returned to the pool and reported to the hole by its size.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class BlackHole;

class BlackHoleDestroyer : public Component {
  ZARN_COMPONENT(BlackHoleDestroyer)
 public:
  /// The object's largest extent in world units, which pitches its pop.
  static float ObjectSize(const Collider& collider);
  /// The collider's world size x this is the size fever weighs an object by (bits are authored at
  /// scale 1 with their size in the mesh, so the node's scale alone says nothing); spheres count
  /// for less than boxes.
  static constexpr float ScaleFactor = 19;
  static constexpr float SphereFactor = 0.72f;

  /// Left empty in the scene: the first BlackHole found is taken on first use and kept.
  Ref<BlackHole> BlackHoleRef;

  void VisitFields(FieldVisitor& v) override;
  void OnTriggerEnter(Collider& other) override;

  /// The size reported for an object swallowed through `collider`.
  static Vec3 ReportedScale(const Collider& collider);
};

}  // namespace zarn
