/*
 * Moves and turns pieces by writing their transforms while their bits are kinematic. Slides and
 * curved turns are tweens; the endless turn is worked out frame by frame in Update. OnGenerate
 * either starts the motion or leaves it to Trigger, which acts once per OnGenerate. Looping pieces
 * start a new tween each period from a repeating coroutine, kept in _loop so that a restart can
 * stop the old one.
 */
#include "play/animation/tween_animates.h"

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LinearMoveAnimate);
ZARN_REGISTER_COMPONENT(RotateAnimate);
ZARN_REGISTER_COMPONENT(CustomRotateAnimate);

void LinearMoveAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "MoveTime", MoveTime);
  Visit(v, "Move", Move);
  Visit(v, "Ease", EaseType);
  Visit(v, "Delay", Delay);
  Visit(v, "Interval", Interval);
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "IsLoop", IsLoop);
}

void LinearMoveAnimate::OnGenerate() {
  SetEveryChildKinematic(&GetNode(), true);
  _isTriggered = false;
  _started = false;  // a pooled piece placed again waits for its own start
  if (!IsTrigger) Begin();
}

void LinearMoveAnimate::Trigger() {
  if (!IsTrigger || _isTriggered) return;
  _isTriggered = true;
  Begin();
}

void LinearMoveAnimate::Begin() {
  _start = GetNode().Position();
  _started = true;
  _target = _start + Move;
  StopRoutine(_loop);
  // The period includes the slide itself: MoveTime 1 and Interval 0.5 start a slide every 1.5 s,
  // with 0.5 s of rest between.
  if (IsLoop)
    _loop = KovelCoroutine::RunRepeated(this, Delay, Interval + MoveTime, [this] { OutAndBack(); });
  else
    OutAndBack();
}

// Without the _started test a reused piece would report the _start of its previous placing.
Vec3 LinearMoveAnimate::Start() const { return _started ? _start : GetNode().Position(); }

void LinearMoveAnimate::OutAndBack() {
  Node* node = &GetNode();
  // Removes what is left of the previous round, which would otherwise compete for the node's
  // position. Both legs run to stored absolute points, so repeated rounds do not drift.
  Tweens::Kill(node);
  Tweens::Sequence()
      .Append(Tweens::Move(node, _target, MoveTime * 0.5f).SetEase(EaseType))
      .Append(Tweens::Move(node, _start, MoveTime * 0.5f).SetEase(EaseType))
      .SetTarget(node);
}

void RotateAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "RotateTime", RotateTime);
  Visit(v, "Clockwise", Clockwise);
  Visit(v, "IsTrigger", IsTrigger);
}

void RotateAnimate::OnGenerate() {
  SetEveryChildKinematic(&GetNode(), true);
  _isTriggered = false;
  _startRotation = GetNode().Rotation();
  _angle = 0;
  _turning = !IsTrigger;
}

void RotateAnimate::Trigger() {
  if (!IsTrigger || _isTriggered) return;
  _isTriggered = true;
  // Taken again because the piece may have been turned since OnGenerate.
  _startRotation = GetNode().Rotation();
  _turning = true;
}

void RotateAnimate::Update() {
  if (!_turning || RotateTime <= 0) return;
  // A full turn every RotateTime seconds about the world vertical, kept exact over long runs.
  _angle += 360 * Time::DeltaTime() / RotateTime;
  // One subtraction is enough while a frame is shorter than RotateTime: at 2 s per turn, 0.016 s
  // adds 2.88 degrees, and 359 wraps to 1.88.
  if (_angle >= 360) _angle -= 360;
  // Multiplying the turn on the left applies it about the world's vertical, not the piece's own
  // tilted axis.
  GetNode().SetRotation(Quat::AngleAxis(Clockwise ? _angle : -_angle, Vec3::Up()) * _startRotation);
}

void CustomRotateAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "Curve", Curve);
  Visit(v, "IsLoop", IsLoop);
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "To", To);
  Visit(v, "TotalTime", TotalTime);
  Visit(v, "StartDelay", StartDelay);
  Visit(v, "IntervalTime", IntervalTime);
}

void CustomRotateAnimate::OnGenerate() {
  SetEveryChildKinematic(&GetNode(), true);
  if (!IsTrigger)
    Begin();
  else
    _isTriggered = false;
}

void CustomRotateAnimate::Trigger() {
  if (!IsTrigger || _isTriggered) return;
  _isTriggered = true;
  Begin();
}

void CustomRotateAnimate::Begin() {
  Tweens::Kill(&GetNode());
  StopRoutine(_loop);
  // The repeating routine already waits StartDelay, so its turns take no delay; a single turn
  // passes it to the tween.
  if (IsLoop)
    _loop = KovelCoroutine::RunRepeated(this, StartDelay, IntervalTime + TotalTime, [this] { Turn(0); });
  else
    Turn(StartDelay);
}

void CustomRotateAnimate::Turn(float delay) {
  Node* node = &GetNode();
  Tweens::Rotate(node, To, TotalTime, RotateMode::WorldAxisAdd)
      .SetEase(Curve)
      .SetDelay(delay)
      .SetTarget(node);
}

}  // namespace zarn
