/*
 * Releases a tagged object's body on contact, then has the current play host detach the object and
 * hear of a death at its position.
 */
#include "play/triggers/protect_ball_collider.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "play/play_host.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ProtectBallCollider);

void ProtectBallCollider::OnTriggerEnter(Collider& other) {
  Node& go = other.GetNode();
  if (!go.CompareTag(ZarnConstants::TagZarn)) return;
  if (auto* body = other.AttachedRigidbody()) body->SetKinematic(false);
  IPlayHost* host = IPlayHost::Current;
  // Without a host the body still turns dynamic, but nothing is moved or reported.
  if (!host) return;
  host->MoveBitToKilledAnimationRoot(&go);
  host->Died(go.Position());
}

}  // namespace zarn
