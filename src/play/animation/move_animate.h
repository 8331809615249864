// MoveAnimate: carries a piece's part along the Bezier spline on the same object. At generation
// every child moves under a new "<name> Move Root" child, which then walks the path once, in a loop
// or back and forth, optionally facing along it.
#pragma once

#include "engine/core/math.h"
#include "play/animation/animate_behaviour.h"

namespace zarn {

namespace KovelSpline {
class BezierSpline;
}

enum class SplineWalkerMode { Once = 0, Loop = 1, PingPong = 2 };

class MoveAnimate : public AnimateBehaviour {
  ZARN_COMPONENT(MoveAnimate)
 public:
  float Duration = 1;
  SplineWalkerMode Mode = SplineWalkerMode::Once;
  bool LookForward = false;
  bool IsTrigger = false;
  float Delay = 0;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnGenerate() override;
  void Trigger() override;

  float Progress() const { return _progress; }
  bool GoingForward() const { return _goingForward; }
  Node* MoveRoot() const { return _moveRoot.Get(); }
  /// Advances by `dt` seconds of movement and places the moving part (Update does this each frame).
  void Step(float dt);

 private:
  KovelSpline::BezierSpline* _spline = nullptr;
  float _progress = 0;
  bool _goingForward = true;
  bool _isTriggered = false;
  Ref<Node> _moveRoot;
  float _delayTime = 0;
  bool _isMovedToRoot = false;
};

}  // namespace zarn
