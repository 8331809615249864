// The tweened piece animations: a part that slides out and back (LinearMoveAnimate), one that turns
// about the vertical without end (RotateAnimate), and one that turns by set angles on a curve,
// once or repeatedly (CustomRotateAnimate). Each makes the swallowable objects below it kinematic
// so they ride along.
#pragma once

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/tween/animation_curve.h"
#include "engine/tween/ease.h"
#include "play/animation/animate_behaviour.h"

namespace zarn {

class LinearMoveAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(LinearMoveAnimate)
 public:
  float MoveTime = 1;  ///< seconds of one out-and-back
  Vec3 Move;           ///< world offset of the far point
  Ease EaseType = Ease::InOutSine;
  float Delay = 0;
  float Interval = 0;
  bool IsTrigger = false;
  bool IsLoop = true;

  void VisitFields(FieldVisitor& v) override;
  void OnGenerate() override;
  void Trigger() override;

  /// Where the part stood when it began moving (its place until then): it goes out to Start() + Move.
  Vec3 Start() const;

 private:
  void Begin();
  void OutAndBack();
  bool _started = false;
  bool _isTriggered = false;
  Vec3 _start;
  Vec3 _target;
  RoutineHandle _loop;
};

class RotateAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(RotateAnimate)
 public:
  float RotateTime = 2;  ///< seconds per full turn
  bool Clockwise = true;
  bool IsTrigger = false;

  void VisitFields(FieldVisitor& v) override;
  void OnGenerate() override;
  void Trigger() override;
  void Update() override;

  bool Turning() const { return _turning; }

 private:
  bool _isTriggered = false;
  bool _turning = false;
  Quat _startRotation;
  float _angle = 0;
};

class CustomRotateAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(CustomRotateAnimate)
 public:
  AnimationCurve Curve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  bool IsLoop = false;
  bool IsTrigger = false;
  Vec3 To;  ///< Euler angles to turn by, about the world axes
  float TotalTime = 1;
  float StartDelay = 0;
  float IntervalTime = 0;

  void VisitFields(FieldVisitor& v) override;
  void OnGenerate() override;
  void Trigger() override;

 private:
  void Begin();
  void Turn(float delay);
  bool _isTriggered = false;
  RoutineHandle _loop;
};

}  // namespace zarn
