// The physical piece animations: a push at once (ImpulseAnimate), a push spread over some time
// (ForceOverTimeAnimate) and a piece that falls apart (ExplodingAnimate). Triggered ones hold their
// bits kinematic until the ball comes near and then hand them to physics.
#pragma once

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "play/animation/animate_behaviour.h"

namespace zarn {

class ImpulseAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(ImpulseAnimate)
 public:
  float Force = 1;
  Vec3 Direction{0, 0, 1};
  bool IsTrigger = false;
  float Delay = 0;
  ForceMode Mode = ForceMode::Impulse;

  void VisitFields(FieldVisitor& v) override;
  void OnGenerate() override;
  void Trigger() override;

 private:
  void Apply();
  bool _isTriggered = false;
};

class ForceOverTimeAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(ForceOverTimeAnimate)
 public:
  static constexpr int WallLayer = 15;
  float Force = 50;
  Vec3 Direction{0, 0, 1};
  bool IsTrigger = false;
  float TotalTime = 1;
  float Delay = 0;

  void VisitFields(FieldVisitor& v) override;
  void OnGenerate() override;
  void Trigger() override;

 private:
  void Begin();
  Routine Push();
  bool _isTriggered = false;
  float _time = 0;
  RoutineHandle _push;
};

class ExplodingAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(ExplodingAnimate)
 public:
  bool IsTrigger = true;
  /// Speed (units per second) each loosened bit is thrown outward and up with; 0: it only collapses.
  float ThrowSpeed = 0;

  void VisitFields(FieldVisitor& v) override;
  void OnGenerate() override;
  void Trigger() override;

 private:
  void Explode();
  bool _isTriggered = false;
};

}  // namespace zarn
