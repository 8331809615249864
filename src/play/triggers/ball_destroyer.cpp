/*
 * Compares the tag of whatever enters and hands only matching nodes to DespawnZarnObject;
 * everything else passes through untouched.
 */
#include "play/triggers/ball_destroyer.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "play/triggers/despawn_zarn_object.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BallDestroyer);

void BallDestroyer::OnTriggerEnter(Collider& other) {
  if (other.GetNode().CompareTag(ZarnConstants::TagZarn)) DespawnZarnObject(&other.GetNode());
}

}  // namespace zarn
