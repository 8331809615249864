// Base of the piece animations: the piece calls OnGenerate once its bits are in place and Trigger
// on every level step once the ball is near; each animation acts on the first Trigger only, and only
// when it was set to wait for one. While a piece moves its bits are kinematic so they follow it.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class Node;
class Rigidbody;

class AnimateBehaviour : public Component {
 public:
  virtual void OnGenerate() = 0;
  virtual void Trigger() = 0;

  /// Sets the kinematic flag of every swallowable object below `root`: a tagged child is set and
  /// not looked into; an untagged one is searched in turn. `root` itself is left alone.
  static void SetEveryChildKinematic(Node* root, bool isKinematic);

 protected:
  /// The body a push acts on: the object's own on the wall layer, else the first at or below it.
  static Rigidbody* PushedBody(Node& node);
};

}  // namespace zarn
