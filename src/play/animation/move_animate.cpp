/*
 * Moves a piece's contents along a spline. OnGenerate gathers the children under one moving node
 * and loads the delay. Update then calls Step, which waits for the trigger if one is required,
 * runs down the delay, advances _progress and places the node at that point of the path. Step does
 * nothing until OnGenerate has run.
 */
#include "play/animation/move_animate.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "play/animation/bezier_spline.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(MoveAnimate);

void MoveAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "Duration", Duration);
  Visit(v, "Mode", Mode);
  Visit(v, "LookForward", LookForward);
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "Delay", Delay);
}

void MoveAnimate::Awake() { _spline = GetNode().GetComponent<KovelSpline::BezierSpline>(); }

void MoveAnimate::OnGenerate() {
  SetEveryChildKinematic(&GetNode(), true);
  if (_isMovedToRoot) return;
  Node& self = GetNode();
  std::vector<Node*> children;
  // Collected before the new root exists, so the root is not among them, and before reparenting
  // starts to change the child list.
  for (size_t i = 0; i < self.ChildCount(); ++i) children.push_back(self.Child(i));
  Node* root = Engine::Get().CreateNode(self.Name() + " Move Root", &self);
  root->SetLocalPosition({});
  root->SetAsLastSibling();
  _delayTime = Delay;
  for (Node* child : children) child->SetParent(root, true);
  _moveRoot = root;
  _isMovedToRoot = true;
}

void MoveAnimate::Trigger() {
  if (IsTrigger) _isTriggered = true;
}

void MoveAnimate::Update() { Step(Time::DeltaTime()); }

void MoveAnimate::Step(float dt) {
  Node* root = _moveRoot.Get();
  if ((IsTrigger && !_isTriggered) || !root) return;
  if (_delayTime > 0) {
    _delayTime -= dt;
    return;
  }
  const float d = Duration > 0 ? dt / Duration : 1;
  if (_goingForward) {
    _progress += d;
    if (_progress > 1) {
      // Overshoot carries over: at 1.2 Loop continues from 0.2, and PingPong turns back from 0.8.
      switch (Mode) {
        case SplineWalkerMode::Once:
          _progress = 1;
          break;
        case SplineWalkerMode::Loop:
          _progress -= 1;
          break;
        case SplineWalkerMode::PingPong:
          _progress = 2 - _progress;
          _goingForward = false;
          break;
      }
    }
  } else {
    _progress -= d;
    if (_progress < 0) {
      _progress = -_progress;
      _goingForward = true;
    }
  }
  if (!_spline) return;
  // The spline answers in world space, while the moving node is a child of this one and needs a
  // local position.
  root->SetLocalPosition(GetNode().InverseTransformPoint(_spline->GetPoint(_progress)));
  if (LookForward) {
    const Vec3 dir = _spline->GetDirection(_progress);
    if (dir.SqrMagnitude() > 1e-8f) root->SetRotation(Quat::LookRotation(dir));
  }
}

}  // namespace zarn
