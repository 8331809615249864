// On every bit: a loose swallowable object that strikes a bit still held by its animated piece
// knocks it loose once, so a chain of falling bits spreads through the piece. Reactivating the bit
// (a pooled bit spawned again) arms it again.
#pragma once

#include "engine/core/component.h"

namespace zarn {

class Rigidbody;

class BitStopper : public Component {
  ZARN_COMPONENT(BitStopper)
 public:
  static constexpr const char* KilledAnimRootName = "KilledAnimRoot";
  static constexpr const char* PoolRootName = "PoolRoot";

  void Awake() override;
  void OnEnable() override;
  void OnCollisionEnter(const Collision& collision) override;

  bool MovedOnce() const { return _movedOnce; }

 private:
  Node* _t = nullptr;        // raw: its own node, which owns this component
  Rigidbody* _rb = nullptr;  // raw: a sibling; bits are destroyed whole
  bool _movedOnce = false;
};

}  // namespace zarn
