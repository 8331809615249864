/*
 * Walks a piece's node tree for its animations, either switching the kinematic flag of tagged
 * children or finding the body that takes a push.
 */
#include "play/animation/animate_behaviour.h"

#include "engine/core/node.h"
#include "engine/physics/rigidbody.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

void AnimateBehaviour::SetEveryChildKinematic(Node* root, bool isKinematic) {
  if (!root) return;
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    Node* child = root->Child(i);
    if (child->CompareTag(ZarnConstants::TagZarn)) {
      if (auto* body = child->GetComponent<Rigidbody>()) body->SetKinematic(isKinematic);
    } else {
      SetEveryChildKinematic(child, isKinematic);
    }
  }
}

// On the wall layer the lookup stops at the node itself, so a wall without its own body gives null
// even when a child has one.
Rigidbody* AnimateBehaviour::PushedBody(Node& node) {
  if (node.Layer() == ZarnConstants::LayerWall) return node.GetComponent<Rigidbody>();
  if (auto* own = node.GetComponent<Rigidbody>()) return own;
  auto bodies = node.GetComponentsInChildren<Rigidbody>();
  return bodies.empty() ? nullptr : bodies.front();
}

}  // namespace zarn
