#include "play/triggers/protect_ball_collider.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/flow/game_controller.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ProtectBallCollider);

void ProtectBallCollider::Start() { _game = GameController::Instance; }

void ProtectBallCollider::OnTriggerEnter(Collider& other) {
  Node& go = other.GetNode();
  if (!go.CompareTag(ZarnConstants::TagZarn)) return;
  if (auto* body = other.AttachedRigidbody()) body->SetKinematic(false);
  if (!_game) _game = GameController::Instance;
  if (!_game) return;
  _game->MoveBitToKilledAnimationRoot(&go);
  _game->Died(go.Position());
}

}  // namespace zarn
