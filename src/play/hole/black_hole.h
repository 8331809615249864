// The hole: the player's piece. BlackHole is the façade the level runtime, the destroyer trigger and
// fever talk to: it starts and stops the steering, resets fever at each start, forwards swallowed
// objects to fever while playing, and applies fever's changes of size and reach.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class GravityWell;
class Fever;
class BlackHoleAnimationKiller;
class SphereCollider;
class Animation;
class BlackHoleTouchController;

class BlackHole : public Component {
  ZARN_COMPONENT(BlackHole)
 public:
  static constexpr float NormalColliderRadius = 0.08f;
  static constexpr float FeverColliderRadius = 0.112f;
  static constexpr float NormalScale = 1.5f;
  static constexpr float FeverScale = 3.0f;

  Ref<GravityWell> Attractor;
  Ref<Fever> FeverRef;
  Ref<BlackHoleAnimationKiller> AnimKiller;
  Ref<SphereCollider> ColliderSwitchCollider;
  float FeverAnimKillerRadius = 0.3f;
  Ref<Animation> HoleAnimation;

  void VisitFields(FieldVisitor& v) override;

  void Init();
  BlackHoleTouchController* GetTouch() const { return _touchController; }
  void Resume();
  void Pause();
  void PreventTouch(bool prevent);
  /// The destroyer swallowed an object (inside a physics step): while playing, a Swallowed event.
  void OnObjectDestroyed(Vec3 scale);
  void OnFeverStarted();
  void OnFeverStopped();
  bool TouchPrevented() const { return _touchPrevented; }

 private:
  BlackHoleTouchController* _touchController = nullptr;  // raw: a sibling; they go with the hole's node
  bool _touchPrevented = false;
};

}  // namespace zarn
