// Returns a swallowable object to the object pool: physics off, material tweens killed, parked
// under the pool's root and deactivated. An object the pool has no bin for is destroyed instead.
#pragma once

namespace zarn {

class Node;

void DespawnZarnObject(Node* go);

}  // namespace zarn
