/*
 * Turns a collision with a swallowable object into a one-time release: OnCollisionEnter filters
 * the contact, hands the bit to the play host and makes its body dynamic, while OnEnable clears
 * the latch so that a reused bit can be released again.
 */
#include "play/triggers/bit_stopper.h"

#include <string_view>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "play/play_host.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BitStopper);

// string_view compares the characters; comparing the two const char* would compare addresses.
static_assert(std::string_view(BitStopper::PoolRootName) == ZarnConstants::PoolRootName,
              "the bit stopper must recognise the pool's root");

void BitStopper::Awake() {
  _t = &GetNode();
  _rb = GetNode().GetComponent<Rigidbody>();
}

void BitStopper::OnEnable() { _movedOnce = false; }

void BitStopper::OnCollisionEnter(const Collision& collision) {
  if (_movedOnce || !collision.node || !collision.node->CompareTag(ZarnConstants::TagZarn)) return;
  // Only a bit its piece still holds: not one already loose, parked in the pool or inactive.
  const Node* parent = _t->Parent();
  if (parent && (parent->Name() == KilledAnimRootName || parent->Name() == PoolRootName)) return;
  if (!_t->ActiveInHierarchy() || !_rb || !_rb->IsKinematic()) return;
  _movedOnce = true;
  // With no host registered the bit keeps its parent but still turns dynamic.
  if (IPlayHost* host = IPlayHost::Current()) host->MoveBitToKilledAnimationRoot(_t);
  _rb->SetKinematic(false);
}

}  // namespace zarn
