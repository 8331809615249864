#include "play/triggers/protect_ball_collider.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "play/play_host.h"
#include "play/triggers/zarn_constants.h"
#include "util/game_events.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ProtectBallCollider);

void ProtectBallCollider::OnTriggerEnter(Collider& other) {
  Node& go = other.GetNode();
  if (!go.CompareTag(ZarnConstants::TagZarn)) return;
  if (auto* body = other.AttachedRigidbody()) body->SetKinematic(false);
  if (IPlayHost* host = IPlayHost::Current()) host->MoveBitToKilledAnimationRoot(&go);
  // The game ends the run after this physics step, not among its contacts.
  GameEvents::Raise({GameEventKind::Died, go.Position()});
}

}  // namespace zarn
