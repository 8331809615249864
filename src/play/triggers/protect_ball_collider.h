// The protected object's trigger: a swallowable object touching it is detached and ends the run
// (the game controller decides whether it does: not in fever, not outside play).
#pragma once

#include "engine/core/component.h"

namespace zarn {

class GameController;

class ProtectBallCollider : public Component {
  ZARN_COMPONENT(ProtectBallCollider)
 public:
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Ref<GameController> _game;
};

}  // namespace zarn
