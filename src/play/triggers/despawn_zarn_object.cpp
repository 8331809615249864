/*
 * Takes one object out of play, through the pool if it has a bin under the node's name and by
 * destruction otherwise.
 */
#include "play/triggers/despawn_zarn_object.h"

#include "engine/core/engine.h"
#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tweens.h"

namespace zarn {

void DespawnZarnObject(Node* go) {
  // Null and already destroyed nodes are ignored.
  if (!go || go->IsDestroyed()) return;
  ObjectPool* pool = ObjectPool::Instance();
  if (!pool || !pool->HasBin(go->Name())) {
    Engine::Get().Destroy(go);
    return;
  }
  // Physics goes off before the pool gets the node, so a parked body neither moves under forces
  // nor collides.
  if (auto* body = go->GetComponent<Rigidbody>()) {
    body->SetKinematic(true);
    body->SetDetectCollisions(false);
  }
  if (auto* renderer = go->GetComponent<MeshRenderer>(); renderer && renderer->GetSharedMaterial())
    Tweens::Kill(renderer->GetSharedMaterial().get(), false);
  // The pool's standard despawn deactivates the object and parks it under its root.
  pool->Despawn(go);
}

}  // namespace zarn
